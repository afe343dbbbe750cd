#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrel {

// One worker's signed sheet of one day, a row of `job_cards` read with its project embedded.
struct JobCard {
    QString id;
    QString companyId;
    // Empty when the card's project was deleted.
    QString projectId;
    std::optional<QString> projectName;
    std::optional<QString> projectClientName;
    QString workerName;
    QString workDescription;
    // Local midnight of the day of the work.
    QDateTime jobDate;
    // HH:MM.
    QString startTime;
    QString endTime;
    QString notes;
    // Base64 PNG or a data link of one; empty is no signature.
    QString signatureBase64;
    QDateTime createdAt;

    // Throws JsonTypeError when id, company_id, work_description or a valid job_date or created_at
    // is missing. The project's names come from the embedded `projects` row, else from the flat
    // keys `project_name` and `project_client_name`.
    static JobCard fromJson(const QJsonObject &row);
    // The insert map: never the id, timestamps or the project's names.
    QJsonObject toJson() const;

    // "8:5:00" -> "08:05"; a text without a colon stays as it is.
    static QString normalizeTime(const QString &text);

    // The decoded PNG (signatureBytes of app/core); none when empty or not Base64.
    std::optional<QByteArray> signatureBytes() const;
    // "9h", "45m", "9h 30m"; none unless the end is after the start.
    std::optional<QString> durationLabel() const;
    // "08:00 - 17:00".
    QString timeRangeLabel() const;

    friend bool operator==(const JobCard &, const JobCard &) = default;
};

} // namespace kestrel
