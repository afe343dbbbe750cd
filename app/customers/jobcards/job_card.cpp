/*
 * Turns a `job_cards` row into a JobCard and back, and derives the labels for its working hours.
 * fromJson reads the fields through JsonFieldReader, takes both dates through requiredMoment and
 * pads the times with normalizeTime. The times stay texts on the card; durationLabel turns them
 * into moments of jobDate through momentOn when it is called, while timeRangeLabel joins them as
 * they are.
 */
#include "app/customers/jobcards/job_card.h"

#include "app/core/json_field_reader.h"
#include "app/core/signature_bytes.h"

#include <QDate>
#include <QStringList>
#include <QTime>

namespace kestrel {

namespace {

QDateTime requiredMoment(const JsonFieldReader &in, const QString &key)
{
    const QString text = in.requiredText(key);
    // A bare date is the local midnight; QDate would also take the date part of a timestamp.
    const QDate day = text.size() == 10 ? QDate::fromString(text, Qt::ISODate) : QDate();
    // Ten characters that form no date fall through to the timestamp parse below, which refuses
    // them too and throws.
    if (day.isValid())
        return day.startOfDay();
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid())
        throw JsonTypeError(QStringLiteral("%1 is not a date: %2").arg(key, text));
    return moment;
}

// The local moment of hh:mm on the card's day, none when the text is no time.
std::optional<QDateTime> momentOn(const QDateTime &day, const QString &time)
{
    const QStringList parts = time.split(QLatin1Char(':'));
    // Parts after the minutes are ignored, so "08:05:30" counts as 08:05.
    if (parts.size() < 2)
        return std::nullopt;
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = parts[0].toInt(&hourOk);
    const int minute = parts[1].toInt(&minuteOk);
    // toInt gives 0 for a text that is no number; without the flags "x:30" would pass for 00:30.
    if (!hourOk || !minuteOk)
        return std::nullopt;
    // Out-of-range parts carry over (25:00 is the next day's 01:00) rather than reading as no time.
    return QDateTime(day.date(), QTime(0, 0)).addSecs(qint64(hour) * 3600 + qint64(minute) * 60);
}

} // namespace

// Pads but neither cuts nor checks the parts: "123:4" becomes "123:04". An empty text has no colon
// and stays empty.
QString JobCard::normalizeTime(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return text;
    return parts[0].rightJustified(2, QLatin1Char('0')) + QLatin1Char(':') +
           parts[1].rightJustified(2, QLatin1Char('0'));
}

JobCard JobCard::fromJson(const QJsonObject &row)
{
    const JsonFieldReader in(row);
    JobCard card;
    const QJsonValue project = row.value(QStringLiteral("projects"));
    // An embedded object wins outright: the flat keys are not consulted even when it lacks a name.
    // A null or absent `projects` leads to the flat keys.
    if (project.isObject()) {
        const JsonFieldReader embedded(project.toObject());
        card.projectName = embedded.optionalText(QStringLiteral("name"));
        card.projectClientName = embedded.optionalText(QStringLiteral("client_name"));
    } else {
        card.projectName = in.optionalText(QStringLiteral("project_name"));
        card.projectClientName = in.optionalText(QStringLiteral("project_client_name"));
    }
    card.id = in.requiredText(QStringLiteral("id"));
    card.companyId = in.requiredText(QStringLiteral("company_id"));
    card.projectId = in.text(QStringLiteral("project_id"));
    card.workerName = in.text(QStringLiteral("worker_name"));
    card.workDescription = in.requiredText(QStringLiteral("work_description"));
    card.jobDate = requiredMoment(in, QStringLiteral("job_date"));
    card.startTime = normalizeTime(in.text(QStringLiteral("start_time")));
    card.endTime = normalizeTime(in.text(QStringLiteral("end_time")));
    card.notes = in.text(QStringLiteral("notes"));
    card.signatureBase64 = in.text(QStringLiteral("signature_base64"));
    card.createdAt = requiredMoment(in, QStringLiteral("created_at"));
    return card;
}

QJsonObject JobCard::toJson() const
{
    // job_date goes out as the bare day, which requiredMoment reads back through its ten-character
    // branch.
    return QJsonObject{
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("project_id"), projectId},
        {QStringLiteral("worker_name"), workerName},
        {QStringLiteral("work_description"), workDescription},
        {QStringLiteral("job_date"), jobDate.date().toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("start_time"), startTime},
        {QStringLiteral("end_time"), endTime},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("signature_base64"), signatureBase64},
    };
}

std::optional<QByteArray> JobCard::signatureBytes() const
{
    // Qualified, because the plain name would find this member, which takes no argument.
    return kestrel::signatureBytes(signatureBase64);
}

std::optional<QString> JobCard::durationLabel() const
{
    const std::optional<QDateTime> start = momentOn(jobDate, startTime);
    const std::optional<QDateTime> end = momentOn(jobDate, endTime);
    // Both times fall on jobDate, so 22:00 to 06:00 has no duration.
    if (!start || !end || *end <= *start)
        return std::nullopt;
    // 08:00 to 17:30 is 34200 seconds or 570 minutes: h is 9, m is 570 - 540 = 30, giving "9h
    // 30m".
    const qint64 minutes = start->secsTo(*end) / 60;
    const qint64 h = minutes / 60;
    const qint64 m = minutes - 60 * h;
    // Both moments are whole minutes and the end is later, so minutes is at least 1 and "0h"
    // cannot come out.
    if (m == 0)
        return QStringLiteral("%1h").arg(h);
    if (h == 0)
        return QStringLiteral("%1m").arg(m);
    return QStringLiteral("%1h %2m").arg(h).arg(m);
}

QString JobCard::timeRangeLabel() const
{
    return startTime + QStringLiteral(" - ") + endTime;
}

} // namespace kestrel
