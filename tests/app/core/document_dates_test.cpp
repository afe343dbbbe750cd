// Stored documents' dates: the backend's fixed timestamp form read without the general ISO 8601
// parser must give exactly what that parser gives, and bare dates start their day in the local zone,
// read once per held load.
#include "app/core/clock.h"
#include "app/core/document_dates.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace kestrel {
namespace {

class DocumentDatesTest : public ::testing::Test {
protected:
    void TearDown() override { Clock::reset(); }
};

TEST_F(DocumentDatesTest, TimestampsReadAsTheGeneralParserReadsThem)
{
    Clock::setLocalZone(QTimeZone("Africa/Johannesburg"));
    const char *const texts[] = {
        "2027-01-01T06:00:00+00:00",       "2027-01-01T06:00:00Z",            "2027-01-01 06:00:00Z",
        "2027-01-01T06:00:00.5+02:00",     "2027-01-01T06:00:00.12",          "2027-01-01T06:00:00.123Z",
        "2027-01-01T06:00:00.123456+00:00", "2027-01-01T06:00:00.1239+02:00", "2027-01-01T06:00:00.1235Z",
        "2027-01-01T06:00:00.9995Z",       "2027-12-31T23:59:59.999999-01:00", "2027-01-01T06:00:00.123456789Z",
        "2027-01-01T06:00:00.1234567891Z", "2027-01-01T06:00:00+0530",        "2027-01-01T06:00:00+05",
        "2027-01-01T06:00:00-03:30",       "2027-01-01T06:00:00-00:00",       "2028-02-29T12:00:00+14:00",
        "2027-01-01T24:00:00Z",            "2027-02-30T06:00:00Z",            "2027-13-01T06:00:00Z",
        "2027-01-01T06:00Z",               "2027-01-01T06:00:00.Z",           "2027-01-01T06:00:00+02:00x",
        "2027-01-01T06:60:00Z",            "2027-01-01T06:00:00,5Z",          " 2027-01-01T06:00:00Z ",
        "2027-01-01T6:00:00Z",             "2027-01-01T06:00:00+2:00",        "2027-01-01T06:00:00+15:00",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        const QDateTime expected = QDateTime::fromString(QString::fromLatin1(text).trimmed(), Qt::ISODateWithMs);
        const std::optional<QDateTime> read = DocumentDates::parse(QJsonValue(QLatin1String(text)));
        ASSERT_EQ(read.has_value(), expected.isValid());
        if (!read)
            continue;
        EXPECT_EQ(read->toString(Qt::ISODateWithMs).toStdString(), expected.toString(Qt::ISODateWithMs).toStdString());
        EXPECT_EQ(read->timeSpec(), expected.timeSpec());
        EXPECT_EQ(read->offsetFromUtc(), expected.offsetFromUtc());
        EXPECT_EQ(*read, expected);
    }
}

TEST_F(DocumentDatesTest, BareDatesStartTheirDayOnTheLocalClock)
{
    const QTimeZone zone("America/Sao_Paulo");
    Clock::setLocalZone(zone);
    const std::optional<QDateTime> day = DocumentDates::parse(QJsonValue(QStringLiteral("2027-03-31")));
    ASSERT_TRUE(day.has_value());
    EXPECT_EQ(*day, QDateTime(QDate(2027, 3, 31), QTime(0, 0), zone));

    for (const char *text : {"", "  ", "2027-02-30", "2027-3-31", "31/03/2027", "not a date"})
        EXPECT_FALSE(DocumentDates::parse(QJsonValue(QLatin1String(text))).has_value()) << text;
    EXPECT_FALSE(DocumentDates::parse(QJsonValue()).has_value());
}

// The zone a held load uses is the one read when the load began; once every hold has ended, in
// whatever order, the system's zone is read afresh. A zone fixed by a test wins over any hold.
TEST_F(DocumentDatesTest, HeldLoadsReadTheSystemZoneOnce)
{
    const QByteArray savedTz = qgetenv("TZ");
    qputenv("TZ", "Asia/Tokyo");
    if (Clock::localZone().id() != "Asia/Tokyo")
        GTEST_SKIP() << "the system zone does not follow TZ here";
    {
        auto first = std::make_optional<Clock::ZoneHold>();
        EXPECT_EQ(Clock::localZone().id(), "Asia/Tokyo");
        qputenv("TZ", "America/New_York");
        const Clock::ZoneHold second;
        EXPECT_EQ(Clock::localZone().id(), "Asia/Tokyo");
        first.reset();
        EXPECT_EQ(Clock::localZone().id(), "Asia/Tokyo");

        Clock::setLocalZone(QTimeZone("Europe/Berlin"));
        EXPECT_EQ(Clock::localZone().id(), "Europe/Berlin");
        Clock::reset();
    }
    EXPECT_EQ(Clock::localZone().id(), "America/New_York");
    if (savedTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedTz);
}

} // namespace
} // namespace kestrel
