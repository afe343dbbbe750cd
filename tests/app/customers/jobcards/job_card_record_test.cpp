// The job card record: how rows read (times, project names, broken dates), the labels worked out
// from its times, and the signature's decoding.
#include "app/core/json_field_reader.h"
#include "app/customers/jobcards/job_card.h"
#include "app/customers/jobcards/job_cards_service.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

// Starts from a complete, valid row and applies the changes key by key, so a test names just the
// fields it cares about. A default-built QJsonValue() is Null, not Undefined, so passing it stores
// a null under the key and does not drop the key.
QJsonObject rowWith(const QJsonObject &changes)
{
    // The times carry seconds, as a database time column gives them, and created_at carries
    // milliseconds and an offset. The tests below rely on both being read correctly.
    QJsonObject row{
        {"id", "c1"},
        {"company_id", "co"},
        {"project_id", "p1"},
        {"worker_name", "Thabo"},
        {"work_description", "Fitted geyser"},
        {"job_date", "2025-03-05"},
        {"start_time", "08:00:00"},
        {"end_time", "17:00:00"},
        {"notes", "Gate code 1234"},
        {"signature_base64", ""},
        {"created_at", "2025-03-05T10:15:00.123+00:00"},
    };
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().isUndefined())
            row.remove(it.key());
        else
            row.insert(it.key(), it.value());
    }
    return row;
}

// Goes through fromJson and does not set the fields directly, so the labels are worked out from
// times that have been through the same reading as a stored row.
JobCard cardAt(const QString &start, const QString &end)
{
    return JobCard::fromJson(rowWith({{"start_time", start}, {"end_time", end}}));
}

TEST(JobCardRecord, TimesReadAsHoursAndMinutesAndGiveTheLabels)
{
    // Reading pads hours and minutes to two digits and drops seconds, so 08:00:00 to 17:30:59
    // lasts 9h 30m. A zero part is left out of the duration: 9h, not 9h 0m, and 45m, not 0h 45m.
    // An end equal to or before the start gives no duration, so a shift is not carried over
    // midnight. Text that is not a time is kept as it stands in the range and also gives no
    // duration.
    const struct {
        const char *start;
        const char *end;
        const char *range;
        std::optional<QString> duration;
    } cases[] = {
        {"8:5:00", "17:00:00", "08:05 - 17:00", QString("8h 55m")},
        {"08:00", "17:00", "08:00 - 17:00", QString("9h")},
        {"08:15", "09:00", "08:15 - 09:00", QString("45m")},
        {"08:00:00", "17:30:59", "08:00 - 17:30", QString("9h 30m")},
        {"09:00", "09:00", "09:00 - 09:00", std::nullopt},
        {"17:00", "08:00", "17:00 - 08:00", std::nullopt},
        {"0800", "17:00", "0800 - 17:00", std::nullopt},
        {"ab:00", "17:00", "ab:00 - 17:00", std::nullopt},
        {"", "17:00", " - 17:00", std::nullopt},
    };
    for (const auto &c : cases) {
        const JobCard card = cardAt(c.start, c.end);
        EXPECT_EQ(card.timeRangeLabel(), c.range) << c.start;
        EXPECT_EQ(card.durationLabel(), c.duration) << c.start << " " << c.end;
    }
}

TEST(JobCardRecord, ProjectNamesComeFromTheEmbeddedRowElseTheFlatKeys)
{
    // When this embedded row is present it supplies both names. The fourth case shows it: the
    // embedded row has no client_name, and the flat "Beta" is not used to fill the gap, so the
    // client is unset. A null "projects" counts as absent and lets the flat keys through.
    const QJsonObject embedded{{"id", "p1"}, {"name", "Roof"}, {"client_name", "Acme"}};
    const struct {
        QJsonObject changes;
        std::optional<QString> name;
        std::optional<QString> client;
    } cases[] = {
        {{{"projects", embedded}, {"project_name", "Flat"}}, QString("Roof"), QString("Acme")},
        {{{"project_name", "Flat"}, {"project_client_name", "Beta"}}, QString("Flat"), QString("Beta")},
        {{{"projects", QJsonValue::Null}, {"project_name", "Flat"}}, QString("Flat"), std::nullopt},
        {{{"projects", QJsonObject{{"id", "p1"}, {"name", "Roof"}}}, {"project_client_name", "Beta"}}, QString("Roof"),
         std::nullopt},
        {{{"project_id", QJsonValue::Null}, {"projects", QJsonValue::Null}}, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        const JobCard card = JobCard::fromJson(rowWith(c.changes));
        // The changes serve as the failure message, since the cases have no name of their own.
        const QString row = QString::fromUtf8(QJsonDocument(c.changes).toJson(QJsonDocument::Compact));
        EXPECT_EQ(card.projectName, c.name) << row.toStdString();
        EXPECT_EQ(card.projectClientName, c.client) << row.toStdString();
    }
    // QString compares a null string equal to "", so this holds for either form of an empty id.
    EXPECT_EQ(JobCard::fromJson(rowWith({{"project_id", QJsonValue::Null}})).projectId, "")
        << "a card whose project was deleted reads as unfiled";
}

TEST(JobCardRecord, ReadsTheRestAndRefusesABrokenDate)
{
    // Both fields are null here, not missing; a null text reads as an empty string and does not
    // fail the row.
    const JobCard card = JobCard::fromJson(rowWith({{"notes", QJsonValue::Null}, {"signature_base64", QJsonValue()}}));
    // A date-only value becomes midnight in local time, which is what QDateTime assumes when it is
    // given no zone.
    EXPECT_EQ(card.jobDate, QDateTime(QDate(2025, 3, 5), QTime(0, 0)));
    // The milliseconds must survive the reading: .123 in the row is 123 in the time.
    EXPECT_EQ(card.createdAt.toUTC(), QDateTime(QDate(2025, 3, 5), QTime(10, 15, 0, 123), QTimeZone::utc()));
    EXPECT_EQ(card.notes, "");
    EXPECT_EQ(card.signatureBase64, "");
    // The written row leaves out id and created_at, shortens the times to hours and minutes, and
    // writes the job date without a time. Empty notes and signature go out as empty strings, not
    // as nulls. The comparison covers the whole object, so an extra key fails it too.
    EXPECT_EQ(card.toJson(), (QJsonObject{{"company_id", "co"},
                                          {"project_id", "p1"},
                                          {"worker_name", "Thabo"},
                                          {"work_description", "Fitted geyser"},
                                          {"job_date", "2025-03-05"},
                                          {"start_time", "08:00"},
                                          {"end_time", "17:00"},
                                          {"notes", ""},
                                          {"signature_base64", ""}}));
    // A day-first date is refused in both fields; it is neither guessed at nor replaced by a
    // default.
    for (const char *key : {"job_date", "created_at"})
        EXPECT_THROW(JobCard::fromJson(rowWith({{key, "05/03/2025"}})), JsonTypeError) << key;
    EXPECT_THROW(JobCard::fromJson(rowWith({{"id", QJsonValue()}})), JsonTypeError);
}

TEST(JobCardRecord, SignatureBytesFromBase64OrADataLinkOnly)
{
    // The length is given explicitly: eight bytes of PNG signature and four of text make 12. The
    // hex escape ends at the P, which is not a hex digit.
    const QByteArray png("\x89PNG\r\n\x1a\nrest", 12);
    // Decoding is strict. A space or an exclamation mark fails the whole text, and so does the "="
    // after "QUJD", because four characters already form a complete group and need no padding. An
    // empty signature gives no value, not an empty byte array.
    const struct {
        QString text;
        std::optional<QByteArray> bytes;
    } cases[] = {
        {"", std::nullopt},
        {QString::fromLatin1(png.toBase64()), png},
        {"data:image/png;base64," + QString::fromLatin1(png.toBase64()), png},
        {"not base64!", std::nullopt},
        {"QUJD=", std::nullopt},
    };
    for (const auto &c : cases) {
        JobCard card = cardAt("08:00", "09:00");
        // Set after the card is built, so the decoding is seen to work from the field's current
        // text.
        card.signatureBase64 = c.text;
        EXPECT_EQ(card.signatureBytes(), c.bytes) << c.text.toStdString();
    }
}

TEST(JobCardRecord, DayProjectNameUsesTheLocalDate)
{
    // One minute before midnight still belongs to the same day, because the name is built from the
    // date as given, with no shift to UTC. The year is padded to four digits, so 987 becomes 0987.
    EXPECT_EQ(JobCardsService::projectNameForDate(QDateTime(QDate(2025, 3, 5), QTime(23, 59))),
              "Job Cards - 2025-03-05");
    EXPECT_EQ(JobCardsService::projectNameForDate(QDateTime(QDate(987, 1, 2), QTime(0, 0))), "Job Cards - 0987-01-02");
}

} // namespace
