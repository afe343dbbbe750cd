#pragma once

#include "app/settings/company_settings.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace kestrel {

// A month of clock entries as an A4 timesheet: a worker's (one table and a total) or the whole
// company's (a summary of every member's total, then one section per member). Reads nothing from
// the backend; callers pass the rows and leave out empty months. Failures reach the caller.
class TimesheetPdfService {
public:
    static QCoro::Task<QByteArray> buildBytes(CompanySettings settings, QList<QJsonObject> entries,
                                              QString displayName, int month, int year);
    // Shares "Timesheet_Field_Worker_2025-3.pdf".
    static QCoro::Task<> share(CompanySettings settings, QList<QJsonObject> entries, QString displayName, int month,
                               int year);
    static QCoro::Task<> printOrDownload(CompanySettings settings, QList<QJsonObject> entries, QString displayName,
                                         int month, int year);
    static QCoro::Task<QByteArray> buildCompanyBytes(CompanySettings settings, QList<QJsonObject> entries, int month,
                                                     int year);
    // Shares under the company name: "Timesheet_Acme_Ltd_2025-3.pdf".
    static QCoro::Task<> printCompanyOrDownload(CompanySettings settings, QList<QJsonObject> entries, int month,
                                                int year);

    // The layouts themselves, stamped with `generated` (local time).
    static QByteArray workerPdf(const CompanySettings &settings, const QList<QJsonObject> &entries,
                                const QString &displayName, int month, int year, const QDateTime &generated);
    static QByteArray companyPdf(const CompanySettings &settings, const QList<QJsonObject> &entries, int month,
                                 int year, const QDateTime &generated);

    // Whole hours (at least two digits) and minutes: 3725 s → "01:02", 370800 s → "103:00".
    static QString formatDuration(qint64 seconds);
    // "-26.2041, 28.0473"; "—" when either part is missing or not a number.
    static QString formatCoords(const QJsonValue &latitude, const QJsonValue &longitude);
    // The recorded duration, else end minus start, else 0. Throws on a time that is not ISO 8601.
    static qint64 entrySeconds(const QJsonObject &entry);
    // Whom a company row is filed under: the embedded member's full name, display name or email,
    // else the member id, else "Unknown".
    static QString memberName(const QJsonObject &entry);
    // "Timesheet_" + name + "_" + year + "-" + month + ".pdf"; spaces and the characters a file
    // name cannot hold on Windows become "_".
    static QString fileName(const QString &name, int year, int month);
};

} // namespace kestrel
