// Timesheet PDFs read back as text: durations and positions, open entries, totals, the company
// grouping and section order, the header row on continued pages, and the shared file names.
#include "app/core/app_exception.h"
#include "app/core/clock.h"
#include "app/desktop/file_share_service.h"
#include "app/rendering/timesheet_pdf_service.h"
#include "tests/support/pdf_text.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Builds timesheet PDFs from hand-made JSON rows and reads their text back, after testing the
// small formatting rules on their own. Rows carry UTC timestamps while the expected text is in
// Johannesburg time, two hours ahead. The early tests call the helpers for durations, positions,
// member names and file names directly; the later ones check the same rules in whole worker and
// company documents. The fixture sets the Clock's zone before each test and clears it, along with
// any share handler, afterwards.
const QTimeZone kJohannesburg("Africa/Johannesburg");
// Passed in as the generation time so that the "Generated:" line can be compared exactly.
const QDateTime kGenerated(QDate(2025, 4, 2), QTime(9, 15), kJohannesburg);

// Text that isn't a JSON object gives an empty object without an error, so a typo in a literal
// shows up as a row with no fields.
QJsonObject entry(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// A closed entry of `hours` starting at 08:00 local on `day` of March 2025, filed under `member`.
QJsonObject shift(int day, int hours, const QString &member)
{
    // 06:00 UTC is 08:00 local, so 8 hours on day 2 runs to 14:00 UTC and prints as 16:00. Keep
    // hours at 17 or below, or the end time passes 23:00 and no longer falls on the same UTC day.
    // No end position is set, so Out Location prints as a dash.
    QJsonObject row{{"started_at", QStringLiteral("2025-03-%1T06:00:00Z").arg(day, 2, 10, QLatin1Char('0'))},
                    {"ended_at", QStringLiteral("2025-03-%1T%2:00:00Z").arg(day, 2, 10, QLatin1Char('0')).arg(6 + hours, 2, 10, QLatin1Char('0'))},
                    {"duration_seconds", hours * 3600},
                    {"start_lat", -26.2041},
                    {"start_lng", 28.0473}};
    // Tests for null, not for empty: QString() leaves the member out altogether, while an empty
    // string would file the row under a member with an empty name.
    if (!member.isNull())
        row.insert("team_members", QJsonObject{{"full_name", member}});
    return row;
}

class TimesheetPdfTest : public ::testing::Test {
protected:
    TimesheetPdfTest()
    {
        Clock::setLocalZone(kJohannesburg);
        settings.companyName = QStringLiteral("Karoo Ridge Projects");
    }
    // Runs after the test body has ended, when a handler that captured the body's locals by
    // reference would be left pointing at dead objects.
    ~TimesheetPdfTest() override
    {
        Clock::reset();
        FileShareService::setShareSheet({});
    }

    // Renders the first page at 1.5 pixels per point, so a page 600 points wide becomes 900
    // pixels, and saves it to the artifacts folder for viewing. The result of save isn't checked,
    // so a picture that can't be written fails no test.
    static void keep(const QByteArray &bytes, const QString &name)
    {
        PdfText pdf(bytes);
        const QSizeF points = pdf.document().pagePointSize(0);
        pdf.document().render(0, (points * 1.5).toSize()).save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(name));
    }

    CompanySettings settings;
};

TEST_F(TimesheetPdfTest, DurationsAndPositionsReadAsTheTableShowsThem)
{
    // Seconds are dropped, not rounded: 3725 is 1 h 2 min 5 s and reads 01:02, and 59 reads 00:00.
    // Hours don't wrap at a day and may outgrow two digits, as 370800 / 3600 = 103 shows.
    const struct {
        qint64 seconds;
        const char *text;
    } durations[] = {{0, "00:00"}, {59, "00:00"}, {3725, "01:02"}, {36000, "10:00"}, {370800, "103:00"}};
    for (const auto &c : durations)
        EXPECT_EQ(TimesheetPdfService::formatDuration(c.seconds), QString::fromUtf8(c.text)) << c.seconds;

    // Coordinates may arrive as numbers or as numeric strings, and are rounded to four decimals:
    // 28.04726 becomes 28.0473. If either half is null, undefined or not a number, the whole
    // position becomes a dash.
    const struct {
        QJsonValue lat;
        QJsonValue lng;
        const char *text;
    } positions[] = {{-26.20414, 28.04726, "-26.2041, 28.0473"},
                     {QStringLiteral("-33.9249"), QStringLiteral("18.4241"), "-33.9249, 18.4241"},
                     {QJsonValue(), 28.0, "—"},
                     {-26.2, QJsonValue(QJsonValue::Undefined), "—"},
                     {QStringLiteral("north"), 28.0, "—"}};
    for (const auto &c : positions)
        EXPECT_EQ(TimesheetPdfService::formatCoords(c.lat, c.lng), QString::fromUtf8(c.text)) << c.text;

    // A stored duration wins over the times: the first row keeps 5400 although its times are 3600
    // apart. Only a null or absent duration falls back to end minus start, with the fraction cut:
    // 1:30:59.9 gives 5459. A fractional or unreadable duration counts as 0, as does an entry
    // without an end.
    const struct {
        const char *row;
        qint64 seconds;
    } seconds[] = {
        {R"({"duration_seconds": 5400, "started_at": "2025-03-01T06:00:00Z", "ended_at": "2025-03-01T07:00:00Z"})", 5400},
        {R"({"duration_seconds": "7200"})", 7200},
        {R"({"duration_seconds": 12.5})", 0},
        {R"({"duration_seconds": "soon"})", 0},
        {R"({"duration_seconds": null, "started_at": "2025-03-01T06:00:00Z", "ended_at": "2025-03-01T07:30:59.900Z"})", 5459},
        {R"({"started_at": "2025-03-01T06:00:00Z"})", 0},
    };
    for (const auto &c : seconds)
        EXPECT_EQ(TimesheetPdfService::entrySeconds(entry(QString::fromUtf8(c.row))), c.seconds) << c.row;
}

TEST_F(TimesheetPdfTest, RowsAreFiledUnderTheirMember)
{
    // The name is taken from full_name, then display_name, then email. A member object with none
    // of these gives an empty name and does not fall back to member_id; the id serves only when
    // team_members isn't an object, and "Unknown" is the last resort.
    const struct {
        const char *row;
        const char *name;
    } cases[] = {
        {R"({"team_members": {"full_name": "Thandi Nkosi", "display_name": "Thandi", "email": "t@x.co.za"}})", "Thandi Nkosi"},
        {R"({"team_members": {"full_name": null, "display_name": "Sipho", "email": "s@x.co.za"}})", "Sipho"},
        {R"({"team_members": {"email": "pieter@x.co.za"}})", "pieter@x.co.za"},
        {R"({"team_members": {}, "member_id": "m-1"})", ""},
        {R"({"team_members": null, "member_id": "m-1"})", "m-1"},
        {R"({"member_id": null})", "Unknown"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TimesheetPdfService::memberName(entry(QString::fromUtf8(c.row))), QString::fromUtf8(c.name)) << c.row;
}

TEST_F(TimesheetPdfTest, FileNamesKeepOnlyWhatAFileNameCanHold)
{
    EXPECT_EQ(TimesheetPdfService::fileName(QStringLiteral("Field Worker"), 2025, 3),
              QStringLiteral("Timesheet_Field_Worker_2025-3.pdf"));
    EXPECT_EQ(TimesheetPdfService::fileName(QStringLiteral("A/B: \"Best\" <Build> | Co?*\\"), 2024, 12),
              QStringLiteral("Timesheet_A_B___Best___Build____Co____2024-12.pdf"));
    // A %1 in the name has to survive as text. Filling the name into a pattern with chained arg()
    // calls would let a later argument replace it.
    EXPECT_EQ(TimesheetPdfService::fileName(QStringLiteral("50%1 Off"), 2025, 1), QStringLiteral("Timesheet_50%1_Off_2025-1.pdf"));
}

TEST_F(TimesheetPdfTest, WorkerTimesheetShowsOpenEntriesAndTheTotal)
{
    // An entry still running: no end and no duration. Only the latitude is removed, so the
    // longitude left behind must not be printed by itself.
    QJsonObject open = shift(3, 0, QString());
    open.remove("ended_at");
    open.remove("duration_seconds");
    open.remove("start_lat");
    // The last row has no stored duration, so its 1:30 comes from its times. With 8:00 from the
    // first row and nothing from the open one, the total is 09:30.
    const QList<QJsonObject> rows{shift(2, 8, QString()), open,
                                  entry(R"({"started_at": "2025-03-04T05:30:00Z", "ended_at": "2025-03-04T07:00:00Z",
                                           "end_lat": "-29.8587", "end_lng": 31.0218})")};
    const QByteArray bytes =
        TimesheetPdfService::workerPdf(settings, rows, QStringLiteral("Field Worker"), 3, 2025, kGenerated);
    PdfText pdf(bytes);
    ASSERT_TRUE(pdf.isValid());
    ASSERT_EQ(pdf.pageCount(), 1);
    const QString text = pdf.flat(0);
    // Whole rows are matched as one string, which checks the order of the columns too. In the 03
    // Mar row the dashes stand for Time Out, In Location and Out Location, while the duration
    // prints as 00:00.
    for (const char *expected :
         {"Karoo Ridge Projects", "Timesheet — March 2025", "Worker: Field Worker", "Generated: 02 Apr 2025 09:15",
          "Date", "Time In", "Time Out", "Duration", "In Location", "Out Location", "02 Mar 08:00 16:00 08:00",
          "03 Mar 08:00 — 00:00 — —", "04 Mar 07:30 09:00 01:30 — -29.8587, 31.0218", "-26.2041, 28.0473",
          "Total: 09:30"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    keep(bytes, QStringLiteral("timesheet_worker_page1.png"));
}

TEST_F(TimesheetPdfTest, LongTablesRepeatTheirHeaderOnEveryPage)
{
    QList<QJsonObject> rows;
    // The day cycles through 1 to 28, which keeps the dates valid in March. Ninety one-hour rows
    // overflow the first page and make the total exactly 90:00.
    for (int index = 0; index < 90; ++index)
        rows.append(shift(1 + index % 28, 1, QString()));
    PdfText pdf(TimesheetPdfService::workerPdf(settings, rows, QStringLiteral("Company"), 3, 2025, kGenerated));
    ASSERT_GE(pdf.pageCount(), 2);
    // Starts at the second page, since the question is whether the header returns after a break.
    // The worker line, by contrast, must not be repeated there.
    for (int page = 1; page < pdf.pageCount(); ++page)
        EXPECT_TRUE(pdf.flat(page).contains(QStringLiteral("Date Time In Time Out Duration In Location Out Location")))
            << page;
    EXPECT_FALSE(pdf.flat(1).contains(QStringLiteral("Worker: Company")));
    EXPECT_TRUE(pdf.flat(pdf.pageCount() - 1).contains(QStringLiteral("Total: 90:00")));
}

TEST_F(TimesheetPdfTest, CompanySummaryKeepsFirstOccurrenceAndSectionsSortByCharacterCode)
{
    // The names first occur in an order that differs from the sorted one, so the summary and the
    // sections can be told apart. zanele appears twice, 2 + 4 = 6 hours, and the row without any
    // member falls under Unknown.
    const QList<QJsonObject> rows{shift(5, 2, QStringLiteral("zanele")), shift(6, 3, QStringLiteral("Bongani")),
                                  shift(7, 4, QStringLiteral("zanele")),
                                  entry(R"({"started_at": "2025-03-08T06:00:00Z", "duration_seconds": 3600})"),
                                  shift(9, 1, QStringLiteral("Ayanda/Dube"))};
    const QByteArray bytes = TimesheetPdfService::companyPdf(settings, rows, 3, 2025, kGenerated);
    PdfText pdf(bytes);
    ASSERT_TRUE(pdf.isValid());
    const QString text = pdf.all().simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Company Timesheet — March 2025"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Worker:")));
    EXPECT_TRUE(text.contains(QStringLiteral("Member Total zanele 06:00 Bongani 03:00 Unknown 01:00 Ayanda/Dube 01:00")))
        << text.toStdString();
    // 17 is the length of "Ayanda/Dube 01:00". Cutting the text after the summary's last row keeps
    // the searches below from finding names in the summary.
    const qsizetype summaryEnd = text.indexOf(QStringLiteral("Ayanda/Dube 01:00")) + 17;
    const QString sections = text.mid(summaryEnd);
    // Each heading is looked up with the "Date" that opens its table. By character code capitals
    // come before small letters, which puts zanele last.
    const QList<qsizetype> order{sections.indexOf(QStringLiteral("Ayanda/Dube Date")),
                                 sections.indexOf(QStringLiteral("Bongani Date")),
                                 sections.indexOf(QStringLiteral("Unknown Date")),
                                 sections.indexOf(QStringLiteral("zanele Date"))};
    // A missing section gives -1, which could sit at the front and still count as sorted, so
    // presence is checked before order.
    for (qsizetype position : order)
        EXPECT_GE(position, 0) << sections.toStdString();
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << sections.toStdString();
    EXPECT_TRUE(sections.contains(QStringLiteral("05 Mar 08:00 10:00 02:00")));
    // The member's total follows the last of their rows: 2 hours on 5 March and 4 on 7 March make
    // 06:00.
    EXPECT_TRUE(sections.contains(QStringLiteral("07 Mar 08:00 12:00 04:00 -26.2041, 28.0473 — Total: 06:00")))
        << sections.toStdString();
    keep(bytes, QStringLiteral("timesheet_company_page1.png"));
}

TEST_F(TimesheetPdfTest, BadInputFailsTheBuild)
{
    // An unreadable start time stops the build, unlike an unreadable duration, which merely counts
    // as 0.
    EXPECT_THROW(TimesheetPdfService::workerPdf(settings, {entry(R"({"started_at": "yesterday"})")},
                                                QStringLiteral("W"), 3, 2025, kGenerated),
                 AppException);
    CompanySettings withBadLogo = settings;
    // Valid base64 around bytes that aren't an image, so the failure comes from the picture and
    // not from the encoding. The row itself is good, leaving the logo as the only cause.
    withBadLogo.logoBytesBase64 = QString::fromLatin1(QByteArray("not a picture").toBase64());
    EXPECT_THROW(TimesheetPdfService::companyPdf(withBadLogo, {shift(1, 1, QStringLiteral("A"))}, 3, 2025, kGenerated),
                 AppException);
}

TEST_F(TimesheetPdfTest, SharesUnderTheNameWithSpacesAsUnderscores)
{
    QList<QString> names;
    QList<QByteArray> files;
    FileShareService::setShareSheet([&](ShareRequest request) -> QCoro::Task<> {
        QFile file(request.filePath);
        file.open(QIODevice::ReadOnly);
        files.append(file.readAll());
        names.append(request.displayName);
        co_return;
    });
    const QList<QJsonObject> rows{shift(1, 1, QStringLiteral("Lebo"))};
    runTask(TimesheetPdfService::share(settings, rows, QStringLiteral("Field Worker"), 3, 2025));
    // The company document takes its file name from the settings, so the name is changed between
    // the two calls. The space, slash and space become three underscores in the file name, while
    // the PDF keeps the name as written.
    settings.companyName = QStringLiteral("Mokoena / Sons");
    runTask(TimesheetPdfService::printCompanyOrDownload(settings, rows, 3, 2025));
    EXPECT_EQ(names, QList<QString>({"Timesheet_Field_Worker_2025-3.pdf", "Timesheet_Mokoena___Sons_2025-3.pdf"}));
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(PdfText(files[1]).all().contains(QStringLiteral("Mokoena / Sons")));
}

} // namespace
