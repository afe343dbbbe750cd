// The two CSV files of the back office, from fixed rows: sections, headers, cells and the SARS year.
#include "app/back_office/data_export/csv_export_rows.h"
#include "app/core/app_exception.h"
#include "app/core/build_settings.h"
#include "app/core/clock.h"
#include "app/core/ordered_json.h"
#include "app/settings/company_settings.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

// Checks the CSV text that CsvExportRows builds from rows held in memory, with expected files
// compared whole, line endings included. JSON literals pass through value() so that a number keeps
// the form it was written in, then go to the header, cell and answer readers on their own or, as
// tables, to the two complete files. Tests that turn instants into days use the fixture, which
// sets Clock's local zone first and resets it afterwards. In this zone local midnight is 22:00Z of
// the day before, which is what the boundary cases are built around.
const QTimeZone kJohannesburg("Africa/Johannesburg");

// Parsed as the export reads the backend's answers: literals keep their form.
JsonNode value(const char *json)
{
    std::optional<JsonNode> parsed = OrderedJson::parse(json);
    // A mistyped literal throws with its own text, so the test stops there instead of
    // dereferencing an empty optional.
    if (!parsed)
        throw std::invalid_argument(json);
    return std::move(*parsed);
}

JsonNode row(const char *json)
{
    return value(json);
}

// Clock's zone is shared static state, so it is set before each test of this fixture and reset
// after it; without the reset, the zone would carry over into later tests of the same process.
class CsvExportTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setLocalZone(kJohannesburg); }
    void TearDown() override { Clock::reset(); }
};

TEST(CsvExportHeader, LeadingIdColumnsThenCharacterCodes)
{
    // The header is the union of the keys of all rows: client_id occurs in the second row alone
    // and still gets a column. The id and created_at columns move ahead of amount and name,
    // whatever order the row had them in.
    const QStringList header = CsvExportRows::headerOf(
        {row(R"({"name":1,"id":1,"amount":1,"created_at":1})"), row(R"({"client_id":1})")});
    EXPECT_EQ(header, QStringList({"id", "client_id", "created_at", "amount", "name"}));
    // The columns after the leading ones sort by character code: Z (0x5A), then the underscore
    // (0x5F), then a (0x61). A sort that ignores case or follows a locale would give another
    // order. The leading pair also swaps, since quote_id goes before updated_at.
    EXPECT_EQ(CsvExportRows::headerOf({row(R"({"b":1,"_x":1,"Zeta":1,"updated_at":1,"quote_id":1,"a":1})")}),
              QStringList({"quote_id", "updated_at", "Zeta", "_x", "a", "b"}));
}

TEST(CsvExportCells, TextsAreGuardedAndNumbersStayBare)
{
    // Text that starts with =, +, -, @, a tab or a carriage return gets a leading apostrophe, so a
    // spreadsheet shows it instead of running it as a formula. The apostrophe goes in before
    // quoting: CR followed by x becomes 'CRx, and the CR then forces quotes around the whole cell,
    // while the tab case needs none. The text "-80" is guarded, the number -80 stays bare.
    struct Case {
        const char *json;
        const char *written;
    };
    // Whole numbers are written digit for digit: 9007199254740993 is 2^53 + 1, which a double
    // can't hold, so a detour through double would change it. Decimals lose trailing zeros but
    // keep one, so 1500.00 gives 1500.0 and stays distinct from 1500. Objects and lists become
    // compact JSON with their keys in the order sent (z before a), then are quoted like other text
    // with inner quotes doubled.
    const Case cases[] = {
        {R"("plain")", "plain"},
        {R"("a, b")", "\"a, b\""},
        {R"("say \"hi\"")", "\"say \"\"hi\"\"\""},
        {R"("line\r\nbreak")", "\"line\r\nbreak\""},
        {R"("=1+1")", "'=1+1"},
        {R"("+27 82 555 0101")", "'+27 82 555 0101"},
        {R"("@a")", "'@a"},
        {R"("\tx")", "'\tx"},
        {R"("\rx")", "\"'\rx\""},
        {R"("-80")", "'-80"},
        {"-80.5", "-80.5"},
        {"-80", "-80"},
        {"1500", "1500"},
        {"1500.0", "1500.0"},
        {"1500.00", "1500.0"},
        {"-80.00", "-80.0"},
        {"0.1", "0.1"},
        {"1e21", "1e+21"},
        {"9007199254740993", "9007199254740993"},
        {"true", "true"},
        {"null", ""},
        {R"({"a":[1,"x"]})", "\"{\"\"a\"\":[1,\"\"x\"\"]}\""},
        {R"({"z": 2.50, "a": [1500.0, {"k": null}]})", "\"{\"\"z\"\":2.5,\"\"a\"\":[1500.0,{\"\"k\"\":null}]}\""},
        {R"([])", "[]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CsvExportRows::cellOf(value(c.json)).encoded(), QString::fromUtf8(c.written)) << c.json;
}

TEST(CsvExportAnswers, RowsAreReadAsSentOrRefused)
{
    // An empty body, a JSON null and an empty list all mean that there are no rows; none of them
    // is an error.
    EXPECT_TRUE(CsvExportRows::rowsOf("").empty());
    EXPECT_TRUE(CsvExportRows::rowsOf("null").empty());
    EXPECT_TRUE(CsvExportRows::rowsOf(" [] ").empty());
    const CsvRows rows = CsvExportRows::rowsOf(R"([{"id":1,"amount":1500.00},{"id":2}])");
    // The assertion stops the test here if the count is wrong, because the next check indexes the
    // first row.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(CsvExportRows::valueText(*rows[0].find(u"amount")), "1500.0");
    // The refused bodies are an object in place of a list, a list holding a number, a list cut off
    // before its end, and a text with the byte 0xFF, which can't occur in UTF-8. Each must throw,
    // so that a damaged answer doesn't pass for a short or empty table.
    for (const char *body : {R"({"id":1})", "[1]", R"([{"id":1})", "[{\"n\":\"\xff\"}]"})
        EXPECT_THROW(CsvExportRows::rowsOf(body), AppException) << body;

    // Zero rows give a null node, one row gives that row, and two are refused instead of silently
    // taking the first.
    EXPECT_TRUE(CsvExportRows::singleRowOf("[]").isNull());
    EXPECT_EQ(CsvExportRows::singleRowOf(R"([{"id":"c1"}])"), row(R"({"id":"c1"})"));
    EXPECT_THROW(CsvExportRows::singleRowOf("[{},{}]"), AppException);
}

TEST_F(CsvExportTest, AllDataWritesEverySectionWithChildrenAndConversions)
{
    // Tables left unset here, such as products and tickets, must still appear in the file as
    // sections that say "No records".
    BusinessTables tables;
    tables.company = row(R"({"id":"c1","name":"Caf\u00e9 & Co"})");
    tables.clients = {row(R"({"id":"k1","name":"Zulu, Traders","notes":"=1+1"})"), row(R"({"id":"k2"})")};
    // Only d2 is named by an invoice's source_deal_id, so it becomes converted and d1 doesn't; the
    // quote's null reference marks nothing.
    tables.deals = {row(R"({"id":"d1"})"), row(R"({"id":"d2"})")};
    // The nested quote_items become a section of their own and leave the quotes header, which
    // keeps just id and source_deal_id. The invoice's empty invoice_items list likewise disappears
    // from its header and leaves an empty section.
    tables.quotes = {row(R"({"id":"q1","source_deal_id":null,"quote_items":[{"id":"qi1","quote_id":"q1"},
                                                                           {"id":"qi2","quote_id":"q1"}]})")};
    tables.invoices = {row(R"({"id":"i1","source_deal_id":"d2","source_project_id":"p1","invoice_items":[]})")};
    tables.projects = {row(R"({"id":"p1","tasks":[{"id":"t1","project_id":"p1"}]})"),
                       row(R"({"id":"p2","source_project_id":"p1"})")};
    tables.expenses = {row(R"({"id":"e1","amount":-80.5})"), row(R"({"id":"e2","amount":1500.00})")};

    // The 12 milliseconds test the zero padding: the stamp must end in .012, in local time and
    // without an offset.
    const QString text = QString::fromUtf8(
        CsvExportRows::allData(tables, "c1", QDateTime(QDate(2025, 3, 1), QTime(9, 5, 7, 12), kJohannesburg)));
    // Sections come in a fixed order with a blank line between them, and the file ends with one
    // line break after the last row. The row k2 has just an id, so its other two cells are empty
    // but keep their commas. The added is_converted column is sorted in with the rest, ahead of
    // source_project_id.
    const QString expected = QStringLiteral(
        "Kestrel SA Data Export\r\nGenerated At,2025-03-01T09:05:07.012\r\nCompany ID,c1\r\n\r\n"
        "[companies]\r\nid,name\r\nc1,Caf\u00e9 & Co\r\n\r\n"
        "[app_settings]\r\nNo records\r\n\r\n"
        "[clients]\r\nid,name,notes\r\nk1,\"Zulu, Traders\",'=1+1\r\nk2,,\r\n\r\n"
        "[client_interactions]\r\nNo records\r\n\r\n"
        "[deals]\r\nid,is_converted\r\nd1,false\r\nd2,true\r\n\r\n"
        "[products]\r\nNo records\r\n\r\n"
        "[quotes]\r\nid,source_deal_id\r\nq1,\r\n\r\n"
        "[quote_items]\r\nid,quote_id\r\nqi1,q1\r\nqi2,q1\r\n\r\n"
        "[invoices]\r\nid,source_deal_id,source_project_id\r\ni1,d2,p1\r\n\r\n"
        "[invoice_items]\r\nNo records\r\n\r\n"
        "[expenses]\r\nid,amount\r\ne1,-80.5\r\ne2,1500.0\r\n\r\n"
        "[projects]\r\nid,is_converted,source_project_id\r\np1,true,\r\np2,false,p1\r\n\r\n"
        "[tasks]\r\nid,project_id\r\nt1,p1\r\n\r\n"
        "[shareholders]\r\nNo records\r\n\r\n[documents]\r\nNo records\r\n\r\n"
        "[tickets]\r\nNo records\r\n\r\n[team_members]\r\nNo records\r\n");
    EXPECT_EQ(text, expected);
    EXPECT_EQ(CsvExportRows::allDataFileName(QDate(2025, 3, 1)), "kestrel_data_export_2025-03-01.csv");
}

TEST_F(CsvExportTest, ProjectReferencedOnlyByAnotherProjectIsNotConverted)
{
    BusinessTables tables;
    // p1 is referenced by p2 alone, and a project that follows from another project doesn't count
    // as a conversion. The empty row checks that a project without an id is handled too.
    tables.projects = {row(R"({"id":"p1"})"), row(R"({"id":"p2","source_project_id":"p1"})"), row(R"({})")};
    tables.quotes = {row(R"({"source_project_id":null})")};
    CsvExportRows::markConverted(tables);
    // The flag must be written as an explicit false on each project, including the one without an
    // id. The fallback node avoids dereferencing a result that isn't there.
    for (const JsonNode &project : tables.projects)
        EXPECT_EQ(project.find(u"is_converted") ? *project.find(u"is_converted") : JsonNode(), JsonNode::boolean(false));
}

TEST_F(CsvExportTest, FinancialYearBoundsAndNames)
{
    struct Case {
        int endMonth;
        int endDay;
        int endingYear;
        const char *start;
        const char *end;
        const char *startInstant;
        const char *endInstant;
        const char *fileName;
    };
    // A year starts on the day after the previous year's end. For 30 June that is 2024-07-01,
    // whose local midnight is 22:00Z on 30 June. For 28 February it is 2024-02-29, because 2024 is
    // a leap year. The end instant is exclusive: it is the midnight after the last day, so that
    // whole day belongs to the year.
    const Case cases[] = {
        {6, 30, 2025, "2024-07-01", "2025-06-30", "2024-06-30T22:00:00Z", "2025-06-30T22:00:00Z",
         "kestrel_sars_financial_year_2025-06-30.csv"},
        {2, 28, 2025, "2024-02-29", "2025-02-28", "2024-02-28T22:00:00Z", "2025-02-28T22:00:00Z",
         "kestrel_sars_financial_year_2025-02-28.csv"},
    };
    for (const Case &c : cases) {
        CompanySettings settings;
        settings.financialYearEndMonth = c.endMonth;
        settings.financialYearEndDay = c.endDay;
        const SarsYear year = CsvExportRows::sarsYear(settings, c.endingYear);
        EXPECT_EQ(year.startDay.toString(Qt::ISODate), c.start);
        EXPECT_EQ(year.endDay.toString(Qt::ISODate), c.end);
        EXPECT_EQ(year.startInstant(), c.startInstant);
        EXPECT_EQ(year.endExclusiveInstant(), c.endInstant);
        EXPECT_EQ(year.fileName(), c.fileName);
    }
}

TEST_F(CsvExportTest, FinancialYearFileTotalsAndRows)
{
    BuildSettings::overrideForTesting("maker_name", "Maker (Pty) Ltd");
    BuildSettings::overrideForTesting("support_email", "help@maker.example");
    BuildSettings::overrideForTesting("website_url", "https://maker.example");
    CompanySettings settings;
    settings.financialYearEndMonth = 6;
    settings.financialYearEndDay = 30;
    const SarsYear year = CsvExportRows::sarsYear(settings, 2025);
    // The first and last rows sit near the year's edges. INV-3 at 21:59Z is 23:59 local, so its
    // date stays 2025-06-30; INV-1 at 22:30Z on 30 June 2024 is already 00:30 local on 1 July.
    const CsvRows invoices = {
        row(R"({"invoice_number":"INV-3","client_name":"Acme, Ltd","status":"cancelled","subtotal":869.57,
                "vat_amount":130.43,"total":1000,"amount_paid":0,"created_at":"2025-06-30T21:59:00+00:00"})"),
        row(R"({"invoice_number":"INV-2","client_name":"=cmd","status":"partly_paid","subtotal":869.57,
                "vat_amount":130.43,"total":1000,"amount_paid":400,"payment_method":"eft",
                "paid_at":"2025-01-10T08:00:00+00:00","created_at":"2025-01-09T10:00:00+00:00",
                "source_deal_id":"d1"})"),
        row(R"({"invoice_number":"INV-1","status":"paid","total":250.5,"amount_paid":250.5,
                "created_at":"2024-06-30T22:30:00+00:00","source_project_id":"p1"})"),
    };
    // The amounts 80, -80 and null add up to 0.00. VAT is claimed just where the flag is true, so
    // the total is -10.50, and the 10.43 and 5 of the null and false rows stay out of it though
    // their cells still show them.
    const CsvRows expenses = {
        row(R"({"date":"2025-06-30","category":"Fuel","description":"Trip \"north\"","amount":80,
                "vat_claimable":null,"vat_amount":10.43})"),
        row(R"({"date":"2024-07-01","category":"Refund","description":"-credit","amount":-80,
                "vat_claimable":true,"vat_amount":-10.5})"),
        row(R"({"date":"2024-08-01","category":"Office","amount":null,"vat_claimable":false,"vat_amount":5})"),
    };
    const QString text = QString::fromUtf8(CsvExportRows::sarsYearCsv(year, "Caf\u00e9 Ltd", invoices, expenses));
    // The overrides live outside the test, so null replaces them as soon as the text is built and
    // before it is checked.
    BuildSettings::overrideForTesting("maker_name", QJsonValue::Null);
    BuildSettings::overrideForTesting("support_email", QJsonValue::Null);
    BuildSettings::overrideForTesting("website_url", QJsonValue::Null);

    // Total Invoiced includes the cancelled invoice: 1000 + 1000 + 250.5 = 2250.50. Recognized
    // revenue is 0 + 400 + 250.5 = 650.50. Money has two decimals here, unlike in the all-data
    // file, and a missing subtotal prints as 0.00. The text -credit is guarded while the amount
    // -80.00 isn't, and no line break follows the last row.
    const QString expected = QStringLiteral(
        "Kestrel SA SARS Financial Year Export\r\n"
        "Product Owner,Maker (Pty) Ltd\r\n"
        "Support,help@maker.example | https://maker.example\r\n"
        "Company,Caf\u00e9 Ltd\r\n"
        "Financial Year Start,2024-07-01\r\n"
        "Financial Year End,2025-06-30\r\n"
        "Total Invoiced,2250.50\r\n"
        "Total Recognized Revenue,650.50\r\n"
        "Total Expenses,0.00\r\n"
        "VAT Claimable,-10.50\r\n"
        "\r\n"
        "[invoices]\r\n"
        "Invoice No,Invoice Date,Client,Status,Subtotal Excl VAT,VAT Amount,Total Incl VAT,Amount Paid,"
        "Recognized Revenue,Payment Method,Paid At,Source Deal ID,Source Project ID\r\n"
        "INV-3,2025-06-30,\"Acme, Ltd\",cancelled,869.57,130.43,1000.00,0.00,0.00,,,,\r\n"
        "INV-2,2025-01-09,'=cmd,partly_paid,869.57,130.43,1000.00,400.00,400.00,eft,2025-01-10,d1,\r\n"
        "INV-1,2024-07-01,,paid,0.00,0.00,250.50,250.50,250.50,,,,p1\r\n"
        "\r\n"
        "[expenses]\r\n"
        "Expense Date,Category,Description,Amount,VAT Claimable,VAT Amount\r\n"
        "2025-06-30,Fuel,\"Trip \"\"north\"\"\",80.00,No,10.43\r\n"
        "2024-07-01,Refund,'-credit,-80.00,Yes,-10.50\r\n"
        "2024-08-01,Office,,0.00,No,5.00");
    EXPECT_EQ(text, expected);
}

TEST_F(CsvExportTest, FinancialYearRejectsValuesOfTheWrongType)
{
    const SarsYear year = CsvExportRows::sarsYear(CompanySettings{}, 2025);
    // A total sent as text and a flag that isn't a boolean are refused, not converted or counted
    // as zero, since either would falsify the totals.
    EXPECT_THROW(CsvExportRows::sarsYearCsv(year, "X", {row(R"({"total":"1000"})")}, {}), AppException);
    EXPECT_THROW(CsvExportRows::sarsYearCsv(year, "X", {}, {row(R"({"amount":1,"vat_claimable":"yes"})")}),
                 AppException);
    // Without rows the file is still complete: zero totals and both column headers, with no line
    // break after the last one.
    const QString empty = QString::fromUtf8(CsvExportRows::sarsYearCsv(year, "X", {}, {}));
    EXPECT_TRUE(empty.contains("Total Invoiced,0.00\r\n")) << empty.toStdString();
    EXPECT_TRUE(empty.endsWith("[expenses]\r\nExpense Date,Category,Description,Amount,VAT Claimable,VAT Amount"));
}

TEST_F(CsvExportTest, DateCells)
{
    struct Case {
        const char *json;
        const char *day;
    };
    // A timestamp with an offset gives its local day, so 22:30Z falls on the next date. A plain
    // date stays as it is. Text that is no date isn't refused: it is cut at the T, which turns
    // soonTbd into soon.
    const Case cases[] = {
        {"null", ""},
        {R"("2024-06-30T22:30:00+00:00")", "2024-07-01"},
        {R"("2024-06-30T22:30:00Z")", "2024-07-01"},
        {R"("2024-06-30T12:00:00")", "2024-06-30"},
        {R"("2025-02-28")", "2025-02-28"},
        {R"("soonTbd")", "soon"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CsvExportRows::dateCell(value(c.json)), c.day) << c.json;
    }
}

} // namespace
