#pragma once

#include "platform/csv/csv_writer.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrel {

struct CompanySettings;

// The company's rows as the all-data export reads them; quotes, invoices and projects still carry
// their embedded items and tasks.
struct BusinessTables {
    std::optional<QJsonObject> company;
    std::optional<QJsonObject> appSettings;
    QList<QJsonObject> clients;
    QList<QJsonObject> clientInteractions;
    QList<QJsonObject> deals;
    QList<QJsonObject> products;
    QList<QJsonObject> quotes;
    QList<QJsonObject> invoices;
    QList<QJsonObject> expenses;
    QList<QJsonObject> projects;
    QList<QJsonObject> shareholders;
    QList<QJsonObject> documents;
    QList<QJsonObject> tickets;
    QList<QJsonObject> teamMembers;
};

// One SARS financial year: local days, and the invoice bounds as instants.
struct SarsYear {
    QDate startDay;
    QDate endDay;
    QDateTime start;        // local midnight opening startDay
    QDateTime endExclusive; // local midnight after endDay

    // The invoice bounds as UTC instants ("2024-06-30T22:00:00Z"), so the backend compares moments,
    // not wall-clock texts in its own zone.
    QString startInstant() const;
    QString endExclusiveInstant() const;
    QString fileName() const;
};

// The two CSV files of the back office, built from rows already fetched.
class CsvExportRows {
public:
    static const QStringList kSectionOrder;

    // Leading id columns first in their fixed order, then the rest by character codes.
    static bool headerLess(const QString &left, const QString &right);
    static QStringList headerOf(const QList<QJsonObject> &rows);
    // A JSON value as text: empty for null, compact JSON for arrays and objects, integers without a
    // fraction, reals in shortest form with at least one decimal.
    static QString valueText(const QJsonValue &value);
    // A JSON value as one field: empty for null, compact JSON for arrays and objects, numbers bare
    // (integers without a fraction, reals with at least one decimal), texts guarded by the writer.
    static csv::CsvCell cellOf(const QJsonValue &value);
    static void appendSection(csv::CsvWriter &writer, const QString &table, const QList<QJsonObject> &rows);
    // Sets `is_converted` on every deal and project from the sources named by the quotes and invoices.
    static void markConverted(BusinessTables &tables);
    // Splits items and tasks off their parents (which lose the member) and marks the conversions.
    static QByteArray allData(BusinessTables tables, const QString &companyId, const QDateTime &generatedAt);
    static QString allDataFileName(const QDate &today);

    static SarsYear sarsYear(const CompanySettings &settings, int endingYear);
    // Throws AppException when an amount is not a number or `vat_claimable` not a flag.
    static QByteArray sarsYearCsv(const SarsYear &year, const QString &companyName, const QList<QJsonObject> &invoices,
                                  const QList<QJsonObject> &expenses);
    // Two decimals, a point, no grouping, never "-0.00".
    static QString amountText(double amount);
    // The day of a stored stamp: a stamp with a zone offset is read in the local zone; a text that
    // does not parse is cut before its first "T".
    static QString dateCell(const QJsonValue &value);
};

} // namespace kestrel
