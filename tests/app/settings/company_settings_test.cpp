// The company settings record: its row of 41 columns, copyWith and the financial-year dates.
#include "tests/app/settings/company_settings_printer.h"
#include "app/settings/company_settings.h"
#include "app/core/json_field_reader.h"
#include "app/core/clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

// Malformed text gives a null document and thus an empty object, which fromRow reads as the
// default record without complaint. A typo in a test literal therefore shows up as unexpected
// defaults, not as a parse error.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

TEST(CompanySettingsJson, AnEmptyMapGivesTheDefaultRecord)
{
    const CompanySettings s = CompanySettings::fromRow({});
    // Equality alone would still hold if a default changed, because both sides would change with
    // it. The literal checks that follow pin the values themselves.
    EXPECT_EQ(s, CompanySettings{});
    EXPECT_EQ(s.companyName, "My Company");
    EXPECT_EQ(s.country, "South Africa");
    EXPECT_EQ(s.invoicePrefix, "INV-");
    EXPECT_EQ(s.quotePrefix, "QUO-");
    EXPECT_EQ(s.paymentTermsDays, 30);
    EXPECT_EQ(s.bankAccountType, "Cheque");
    EXPECT_EQ(s.financialYearEndMonth, 2);
    EXPECT_EQ(s.financialYearEndDay, 28);
    EXPECT_EQ(s.sarsReminderDaysBefore, 30);
    EXPECT_EQ(s.themeId, "kestrel");
    EXPECT_EQ(s.defaultDocTemplateId, "corporate");
    EXPECT_FALSE(s.isVatRegistered);
    EXPECT_FALSE(s.initialBalanceLocked);
    EXPECT_TRUE(s.includeDefaultTerms);
    EXPECT_TRUE(s.companionNotifyClients && s.companionNotifyExpenses && s.companionNotifyDeposits &&
                s.companionNotifyProjects && s.companionNotifyTickets && s.companionNotifyJobCards);
    EXPECT_TRUE(s.companionRequiredRoles.isEmpty());
    EXPECT_EQ(s.startingBalance, 0.0);
}

TEST(CompanySettingsJson, NullValuesGiveTheDefaultsToo)
{
    // A key present with null takes a different path from an absent key, so each column is set to
    // null here. Null means "use the default" and must not raise the type error that other wrong
    // types do.
    QJsonObject allNull;
    for (const QString &key : CompanySettings::columns())
        allNull.insert(key, QJsonValue::Null);
    EXPECT_EQ(CompanySettings::fromRow(allNull), CompanySettings{});
}

TEST(CompanySettingsJson, ToRowWritesAll41ColumnsAndRoundTripsEveryField)
{
    // All 41 fields are set, nearly all to something other than the default, so a field dropped on
    // the way out or in returns as its default and breaks the equality. Only the deposit and
    // ticket notifications keep their default of true. The 0.1 has no exact binary form, which
    // also tests that doubles survive being written as text.
    CompanySettings s{
        .companyName = "Acme (Pty) Ltd", .tradingName = "Acme", .regNumber = "2020/123456/07",
        .vatNumber = "4123456789", .taxNumber = "9876543210", .address = "1 Long St", .city = "Cape Town",
        .province = "Western Cape", .postalCode = "8001", .country = "Namibia", .email = "a@acme.co.za",
        .phone = "021 555 0101", .website = "acme.co.za", .invoicePrefix = "AC-", .quotePrefix = "Q-",
        .paymentTermsDays = 14, .paymentNotes = "Pay by EFT", .bankName = "FNB", .bankAccount = "62000000000",
        .bankBranch = "250655", .bankAccountType = "Savings", .financialYearEndMonth = 6,
        .financialYearEndDay = 30, .sarsReminderDaysBefore = 45, .isVatRegistered = true,
        .themeId = "forest_green", .logoUrl = "https://x/logo.png", .logoBytesBase64 = "aGk=",
        .startingBalance = 1234.56, .cashDeposit = 0.1, .initialBalanceLocked = true,
        .defaultTerms = "50% deposit", .includeDefaultTerms = false, .defaultDocTemplateId = "slate_minimal",
        .companionNotifyClients = false, .companionNotifyExpenses = false, .companionNotifyDeposits = true,
        .companionNotifyProjects = false, .companionNotifyTickets = true, .companionNotifyJobCards = false,
        .companionRequiredRoles = {"owner", "field tech"}};

    const QJsonObject json = s.toRow();
    // The two sizes and the loop work together: with 41 distinct column names all found among 41
    // keys, the row has no missing key and no extra one.
    EXPECT_EQ(json.size(), 41);
    EXPECT_EQ(CompanySettings::columns().size(), 41);
    for (const QString &key : CompanySettings::columns())
        EXPECT_TRUE(json.contains(key)) << key.toStdString();
    EXPECT_EQ(json.value("company_name").toString(), "Acme (Pty) Ltd");
    // Some keys don't follow the field name, such as regNumber and financialYearEndMonth. They are
    // checked by literal because a round trip would also pass if both directions used the same
    // wrong key.
    EXPECT_EQ(json.value("registration_number").toString(), "2020/123456/07");
    EXPECT_EQ(json.value("financial_year_end").toInt(), 6);
    EXPECT_EQ(json.value("companion_required_roles").toString(), "owner,field tech");
    EXPECT_TRUE(json.value("is_vat_registered").isBool());

    // Through text, as the cache stores it.
    const QJsonObject reread = QJsonDocument::fromJson(QJsonDocument(json).toJson()).object();
    EXPECT_EQ(CompanySettings::fromRow(reread), s);
    EXPECT_EQ(CompanySettings::fromRow(reread).toRow(), json);
}

TEST(CompanySettingsJson, RequiredRolesAreParsedFromOneTextOnly)
{
    struct Case {
        const char *json;
        QStringList roles;
    };
    // The text is split at commas, each part trimmed and blank parts dropped: " owner , , admin "
    // gives "owner" and "admin". An array or a number yields no roles instead of an exception,
    // unlike a wrong type in the columns tested below.
    const Case cases[] = {
        {R"({"companion_required_roles": " owner , , admin "})", {"owner", "admin"}},
        {R"({"companion_required_roles": "   "})", {}},
        {R"({"companion_required_roles": ["owner", "admin"]})", {}},
        {R"({"companion_required_roles": 5})", {}},
        {R"({"companion_required_roles": null})", {}},
    };
    for (const Case &c : cases) {
        const CompanySettings s = CompanySettings::fromRow(parse(c.json));
        EXPECT_EQ(s.companionRequiredRoles, c.roles) << c.json;
    }
    // Writing back normalises the text, so the untidy input is stored as "owner,admin" after one
    // read and write.
    const CompanySettings s = CompanySettings::fromRow(parse(R"({"companion_required_roles": " owner , , admin "})"));
    EXPECT_EQ(s.toRow().value("companion_required_roles").toString(), "owner,admin");
}

TEST(CompanySettingsJson, NumbersAndTypeErrors)
{
    // A whole number is accepted for a decimal field, so 1500 needs no decimal point.
    EXPECT_EQ(CompanySettings::fromRow(parse(R"({"starting_balance": 1500})")).startingBalance, 1500.0);
    EXPECT_EQ(CompanySettings::fromRow(parse(R"({"cash_deposit": 12.75})")).cashDeposit, 12.75);

    // Nothing is coerced: text that looks like a number, a fraction for a whole number, or 1 for a
    // boolean all throw. The first case uses "30", which equals the default of 30 days, so a
    // silent fallback would be invisible without the exception.
    const char *wrong[] = {
        R"({"payment_terms_days": "30"})",
        R"({"financial_year_end": 2.5})",
        R"({"financial_year_end_day": true})",
        R"({"starting_balance": "100"})",
        R"({"is_vat_registered": "yes"})",
        R"({"include_default_terms": 1})",
        R"({"company_name": 7})",
        R"({"theme_id": {}})",
    };
    for (const char *json : wrong)
        EXPECT_THROW(CompanySettings::fromRow(parse(json)), JsonTypeError) << json;
}

TEST(CompanySettingsCopy, ReplacesTheGivenFieldsAndCarriesTheFixedOnes)
{
    // The old values differ from the defaults, so a copy that started from a fresh record instead
    // of this one would be caught, for example by South Africa in place of Botswana.
    const CompanySettings old{.province = "Gauteng", .postalCode = "2000", .country = "Botswana",
                              .website = "old.example", .isVatRegistered = true};
    const CompanySettings changed = old.copyWith({.companyName = "New Name", .cashDeposit = 99.5});
    EXPECT_EQ(changed.companyName, "New Name");
    EXPECT_EQ(changed.cashDeposit, 99.5);
    EXPECT_EQ(changed.province, "Gauteng");
    EXPECT_EQ(changed.postalCode, "2000");
    EXPECT_EQ(changed.country, "Botswana");
    EXPECT_EQ(changed.website, "old.example");
    EXPECT_TRUE(changed.isVatRegistered);
    // An empty set of changes must leave the record equal to the original; fields not named are
    // kept, not cleared.
    EXPECT_EQ(old.copyWith({}), old);
}

TEST(CompanySettingsDerived, BankDetailsLine)
{
    struct Case {
        CompanySettings settings;
        const char *line;
    };
    // Parts are joined in the order name, account, branch, type, and empty ones leave no separator
    // behind. Branch and type alone give an empty line, as in the first case. The type defaults to
    // "Cheque", so cases that expect no type must blank it explicitly.
    const Case cases[] = {
        {{.bankBranch = "250655", .bankAccountType = "Savings"}, ""},
        {{.bankAccount = "123", .bankAccountType = ""}, "Acc: 123"},
        {{.bankName = "FNB", .bankAccount = "123"}, "FNB | Acc: 123 | Cheque"},
        {{.bankName = "FNB", .bankAccount = "123", .bankBranch = "250655"}, "FNB | Acc: 123 | Branch: 250655 | Cheque"},
        {{.bankName = "FNB", .bankAccountType = ""}, "FNB"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.settings.bankDetailsLine(), QString::fromUtf8(c.line)) << c.line;
}

TEST(CompanySettingsDerived, LogoBytesAndTemplate)
{
    EXPECT_TRUE(CompanySettings{}.logoBytes().isEmpty());
    EXPECT_EQ(CompanySettings{.logoBytesBase64 = "aGk="}.logoBytes(), QByteArray("hi"));
    // Qt's default Base64 decoding skips invalid characters and would return some bytes here, so
    // the empty result requires a strict decode.
    EXPECT_TRUE(CompanySettings{.logoBytesBase64 = "not base64!"}.logoBytes().isEmpty());

    EXPECT_EQ(CompanySettings{.defaultDocTemplateId = "slate_minimal"}.defaultDocTemplate(), DocTemplate::SlateMinimal);
    // Ids match exactly, including case and underscore; anything else, the empty id included,
    // falls back to Corporate.
    EXPECT_EQ(DocTemplates::fromId("Slate_minimal"), DocTemplate::Corporate);
    EXPECT_EQ(DocTemplates::fromId("slate-minimal"), DocTemplate::Corporate);
    EXPECT_EQ(DocTemplates::fromId(""), DocTemplate::Corporate);
    ASSERT_EQ(DocTemplates::all().size(), 8);
    // Ties each enum value to its position in the list, so reordering one without the other fails,
    // and checks that every id leads back to its own template.
    for (int i = 0; i < DocTemplates::all().size(); ++i) {
        const DocTemplateInfo &info = DocTemplates::all().at(i);
        EXPECT_EQ(int(info.value), i);
        EXPECT_EQ(DocTemplates::fromId(info.id), info.value);
    }
    EXPECT_EQ(DocTemplates::info(DocTemplate::GraphiteEdge).displayName, "Graphite Edge");
    EXPECT_EQ(DocTemplates::info(DocTemplate::GraphiteEdge).accentRgb, 0xF97316u);
}

QDate d(int y, int m, int day)
{
    return QDate(y, m, day);
}

TEST(CompanySettingsFinancialYear, YearEndOfAGivenYear)
{
    struct Case {
        int month, day, year;
        QDate expected;
    };
    // A day past the end of the month is cut to its last day, so 31 February becomes the 28th in
    // 2027 and the 29th in 2028, and day 0 is raised to 1. A valid 28 stays 28 in a leap year; it
    // doesn't mean "end of February".
    const Case cases[] = {
        {2, 28, 2027, d(2027, 2, 28)}, {2, 28, 2028, d(2028, 2, 28)}, // default, leap year included
        {2, 29, 2028, d(2028, 2, 29)}, {2, 29, 2027, d(2027, 2, 28)},
        {2, 31, 2027, d(2027, 2, 28)}, {2, 31, 2028, d(2028, 2, 29)},
        {4, 31, 2027, d(2027, 4, 30)}, {6, 0, 2027, d(2027, 6, 1)},
        {12, 31, 2030, d(2030, 12, 31)},
    };
    for (const Case &c : cases) {
        const CompanySettings s{.financialYearEndMonth = c.month, .financialYearEndDay = c.day};
        const QDateTime end = s.financialYearEndForYear(c.year);
        EXPECT_EQ(end.date(), c.expected) << c.month << "/" << c.day << " " << c.year;
        EXPECT_EQ(end.time(), QTime(0, 0));
    }
}

TEST(CompanySettingsFinancialYear, NextYearEndAndReminder)
{
    struct Case {
        int month, day;
        QDateTime reference;
        QDate expected;
    };
    // Once this year's date has passed, the next year's is returned: 1 March 2027 gives 28
    // February 2028. The comparison is by date, because the year end is stored as midnight and at
    // 23:59 on the day itself it would otherwise already count as past.
    const Case cases[] = {
        {12, 31, QDateTime(d(2031, 1, 1), QTime(0, 0)), d(2031, 12, 31)},
        {12, 31, QDateTime(d(2030, 12, 31), QTime(23, 59)), d(2030, 12, 31)}, // the day itself
        {2, 28, QDateTime(d(2027, 3, 1), QTime(8, 0)), d(2028, 2, 28)},
        {2, 28, QDateTime(d(2027, 1, 15), QTime(8, 0)), d(2027, 2, 28)},
    };
    for (const Case &c : cases) {
        const CompanySettings s{.financialYearEndMonth = c.month, .financialYearEndDay = c.day};
        EXPECT_EQ(s.nextFinancialYearEnd(c.reference).date(), c.expected) << c.reference.toString().toStdString();
    }

    const CompanySettings defaults;
    // Counts back the default 30 days from 28 February 2027: 28 days reach 31 January and two more
    // reach the 29th.
    EXPECT_EQ(defaults.reminderDateForFinancialYearEnd(defaults.financialYearEndForYear(2027)),
              QDateTime(d(2027, 1, 29), QTime(0, 0)));
    // Without a reference the result depends on the day of the run, so only a lower bound can be
    // checked.
    EXPECT_GE(defaults.nextFinancialYearEnd().date(), QDate::currentDate());
}

// The year end is midnight in the app's zone, not the machine's, and "today" is read there too.
TEST(CompanySettingsFinancialYear, FollowsTheAppZone)
{
    Clock::setLocalZone(QTimeZone("Pacific/Kiritimati")); // UTC+14: a different date than UTC for 14 h a day
    const CompanySettings s{.financialYearEndMonth = 2, .financialYearEndDay = 28};
    // Midnight on 28 February at UTC+14 is 10:00 UTC on the 27th.
    EXPECT_EQ(s.financialYearEndForYear(2027).toUTC(), QDateTime(d(2027, 2, 27), QTime(10, 0), QTimeZone::utc()));
    // 11:00 UTC on 28 Feb is already 1 March there: the year end has passed.
    EXPECT_EQ(s.nextFinancialYearEnd(QDateTime(d(2027, 2, 28), QTime(11, 0), QTimeZone::utc())).date(), d(2028, 2, 28));
    // The zone is set through a static call and would outlast this test, shifting dates in later
    // ones. The checks above use EXPECT, which carries on after a mismatch, so this line is still
    // reached.
    Clock::reset();
}

} // namespace
