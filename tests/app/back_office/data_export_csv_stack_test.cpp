// The CSV exports against the real stack: the SARS year's bounds around local midnight, the all-data
// sections of the signed-in company only, each file as it reaches the share dialog.
#include "app/back_office/data_export/data_export_service.h"
#include "app/core/app_exception.h"
#include "app/core/clock.h"
#include "app/core/supabase_service.h"
#include "app/desktop/file_share_service.h"
#include "app/settings/company_settings.h"
#include "app/settings/documents_service.h"
#include "platform/supabase/supabase_client.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Runs the exports against a live backend and reads each file as it arrives at the share sheet.
// The fixture signs up an owner, makes a company and puts a handler in place of the share sheet
// that copies the file's text and name into sharedText and sharedName. Tests insert rows through
// the Supabase client, wait for an export with runTask and then check those two strings. Rows go
// to the company of whoever is signed in at that moment, so switching users inside a test changes
// both what is inserted and what is exported.
const QTimeZone kJohannesburg("Africa/Johannesburg");

// Members are initialised in the order declared, and before the constructor body runs: session
// must come first, owner signs up through it, and companyId needs that signed-in owner. Moving one
// of them up would break the chain.
class DataExportCsvStackTest : public ::testing::Test {
protected:
    DataExportCsvStackTest()
    {
        Clock::setLocalZone(kJohannesburg);
        // The request is taken by value, so it belongs to the coroutine itself. The file is read
        // at once, so the tests don't depend on it existing after the export.
        FileShareService::setShareSheet([this](ShareRequest request) -> QCoro::Task<> {
            QFile file(request.filePath);
            if (file.open(QIODevice::ReadOnly))
                sharedText = QString::fromUtf8(file.readAll());
            sharedName = request.displayName;
            co_return;
        });
    }
    ~DataExportCsvStackTest() override
    {
        // The handler holds a pointer to this fixture, so it has to go before the strings it
        // writes to are destroyed.
        FileShareService::setShareSheet({});
        Clock::reset();
    }

    AppBackendSession session{StackEnv::get().backendUrl, StackEnv::get().anonKey};
    supabase::User owner = session.signUpOwner(QStringLiteral("csvexport"));
    // This creates the owner's company as a side effect; the last test relies on a later sign-up
    // not having one.
    QString companyId = *runTask(SupabaseService::getOrCreateCompanyId());
    QString sharedText;
    QString sharedName;

    // A row of the signed-in owner's company (items belong to their quote instead).
    static QJsonObject insert(const QString &table, const char *json)
    {
        supabase::SupabaseClient *client = runTask(SupabaseService::getClient());
        QJsonObject row = QJsonDocument::fromJson(json).object();
        if (table != QLatin1String("quote_items"))
            row.insert(QStringLiteral("company_id"), *runTask(SupabaseService::getOrCreateCompanyId()));
        // Asking for the inserted row back gives callers the values the backend filled in, above
        // all the id that child rows and references need.
        return runTask(client->from(table).insert(row).select().single().execute()).object();
    }
    // The rows of one section of the all-data file, header first.
    QStringList section(const QString &table) const
    {
        // The brackets and the line break are part of the search text, so a table name that turns
        // up inside a cell or within another section's name doesn't match.
        const QString start = u'[' + table + QStringLiteral("]\r\n");
        const qsizetype from = sharedText.indexOf(start);
        if (from < 0)
            return {};
        const qsizetype body = from + start.size();
        // A section ends at the blank line before the next one. The last section has none, and
        // then the length -1 takes the rest of the text. Splitting on line breaks is enough as
        // long as no cell contains one.
        const qsizetype end = sharedText.indexOf(QStringLiteral("\r\n\r\n"), body);
        return sharedText.mid(body, end < 0 ? -1 : end - body).split(QStringLiteral("\r\n"));
    }
};

TEST_F(DataExportCsvStackTest, FinancialYearTakesInvoicesByLocalMidnightAndExpensesByDay)
{
    // Either side of both ends of the year ending 30 June 2025, in South African time.
    insert("invoices", R"({"invoice_number":"BEFORE","total":1,"created_at":"2024-06-30T23:59:00+02:00"})");
    // 00:30 local on 1 July is 22:30Z on 30 June 2024, so a filter by UTC date would lose this
    // invoice. It is cancelled, yet it must still be listed and counted as invoiced.
    insert("invoices", R"({"invoice_number":"FIRST","total":1000,"status":"cancelled",
                           "created_at":"2024-07-01T00:30:00+02:00"})");
    insert("invoices", R"({"invoice_number":"LAST","total":1000,"amount_paid":400,"status":"partly_paid",
                           "created_at":"2025-06-30T23:30:00+02:00"})");
    // This one is the reverse case: in UTC it still falls on 30 June 2025, so a filter by UTC date
    // would wrongly let it in.
    insert("invoices", R"({"invoice_number":"AFTER","total":1,"created_at":"2025-07-01T00:30:00+02:00"})");
    // The days are the two edges of the year and their outer neighbours. Each description repeats
    // its day, which identifies the row in the output. Two of the four count, giving expenses of
    // 200 and VAT of 26.
    for (const char *day : {"2024-06-30", "2024-07-01", "2025-06-30", "2025-07-01"}) {
        const QByteArray json = QByteArray(R"({"category":"fuel","description":"d)") + day +
                                R"(","amount":100,"vat_amount":13,"vat_claimable":true,"date":")" + day + "\"}";
        insert("expenses", json.constData());
    }
    CompanySettings settings;
    settings.companyName = QStringLiteral("Settings Name");
    settings.financialYearEndMonth = 6;
    settings.financialYearEndDay = 30;

    runTask(DataExportService::exportFinancialYearSarsCsv(settings, 2025));

    EXPECT_EQ(sharedName, "kestrel_sars_financial_year_2025-06-30.csv");
    const QStringList rows = sharedText.split(QStringLiteral("\r\n"));
    // Ten lines of heading and totals, a blank one, the invoice title, header and two rows,
    // another blank one, then the expense title, header and two rows make 20. The checks below
    // index by these positions, so a shorter file must stop the test here.
    ASSERT_GE(rows.size(), 20) << sharedText.toStdString();
    EXPECT_TRUE(rows[3].startsWith("Company,")) << rows[3].toStdString();
    // The invoiced 2000 is FIRST and LAST together, while revenue is just the 400 paid on LAST.
    EXPECT_EQ(rows.mid(4, 6).join(u'|').toStdString(),
              "Financial Year Start,2024-07-01|Financial Year End,2025-06-30|Total Invoiced,2000.00|"
              "Total Recognized Revenue,400.00|Total Expenses,200.00|VAT Claimable,26.00");
    // Rows come newest first, although both invoices and expenses were inserted oldest first.
    EXPECT_TRUE(rows[13].startsWith("LAST,2025-06-30,")) << rows[13].toStdString();
    EXPECT_TRUE(rows[14].startsWith("FIRST,2024-07-01,")) << rows[14].toStdString();
    EXPECT_EQ(rows[15], "");
    EXPECT_TRUE(rows[18].startsWith("2025-06-30,fuel,d2025-06-30,")) << rows[18].toStdString();
    EXPECT_TRUE(rows[19].startsWith("2024-07-01,fuel,d2024-07-01,")) << rows[19].toStdString();
    EXPECT_EQ(rows.size(), 20) << "nothing outside the year";
}

TEST_F(DataExportCsvStackTest, AllDataHoldsTheCompanyRowsWithChildSectionsAndNoOtherCompany)
{
    // The raw string needs the delimiter j because the JSON itself contains a closing parenthesis
    // followed by a quote, which would end a plain one early.
    const QJsonObject client = insert("clients", R"j({"name":"=HYPERLINK(\"x\")","phone":"+27 82 555 0101"})j");
    const QJsonObject deal = insert("deals", R"({"title":"Fit-out, phase 1"})");
    const QJsonObject quote = insert("quotes", R"({"quote_number":"Q-1"})");
    // The items can't be written until the backend has given the quote its id.
    const QString quoteId = quote.value("id").toString();
    for (const char *description : {"first", "second"}) {
        const QByteArray json = "{\"quote_id\":\"" + quoteId.toUtf8() + "\",\"description\":\"" + description + "\"}";
        insert("quote_items", json.constData());
    }
    // The reference from this invoice is what makes the deal count as converted in the export.
    const QByteArray invoice = R"({"invoice_number":"I-1","source_deal_id":")" + deal.value("id").toString().toUtf8() + "\"}";
    insert("invoices", invoice.constData());
    // A numeric column keeps the scale it was given: the backend sends 1500.00 and 1500.
    insert("app_settings", R"({"starting_balance":"1500.00","cash_deposit":1500})");

    // Another owner's client stays out of the file.
    const QString ownerEmail = owner.email;
    // Signing up another owner also switches the session, so the next insert lands in that owner's
    // company.
    session.signUpOwner(QStringLiteral("csvexportother"));
    insert("clients", R"({"name":"Other Company Client"})");
    // The first owner must be signed in again before the export, which works for the current
    // user's company.
    session.signIn(ownerEmail);

    runTask(DataExportService::exportAllBusinessData());

    const QString today = Clock::now().toTimeZone(kJohannesburg).date().toString(Qt::ISODate);
    EXPECT_EQ(sharedName, "kestrel_data_export_" + today + ".csv");
    EXPECT_TRUE(sharedText.startsWith("Kestrel SA Data Export\r\nGenerated At," + today + "T"));
    EXPECT_TRUE(sharedText.contains("\r\nCompany ID," + companyId + "\r\n\r\n[companies]\r\nid,"));
    EXPECT_FALSE(sharedText.contains("Other Company Client"));
    EXPECT_TRUE(sharedText.endsWith("[team_members]\r\nNo records\r\n")) << "the last row is the section's empty one";

    const QStringList clients = section("clients");
    ASSERT_EQ(clients.size(), 2) << sharedText.toStdString();
    EXPECT_TRUE(clients[0].startsWith("id,company_id,created_at,")) << clients[0].toStdString();
    EXPECT_TRUE(clients[1].startsWith(client.value("id").toString() + "," + companyId + ","));
    // The apostrophe sits inside the quotes and the formula's own quotes are doubled, so the guard
    // was applied before the quoting. The phone number below gets the guard but needs no quotes.
    EXPECT_TRUE(clients[1].contains(",\"'=HYPERLINK(\"\"x\"\")\",")) << clients[1].toStdString();
    EXPECT_TRUE(clients[1].contains(",'+27 82 555 0101")) << clients[1].toStdString();

    const QStringList settings = section("app_settings");
    ASSERT_EQ(settings.size(), 2) << sharedText.toStdString();
    const QStringList settingsHeader = settings[0].split(',');
    const QStringList settingsRow = settings[1].split(',');
    // Splitting at commas is valid only while no cell contains one; equal counts confirm that
    // before values are looked up by column name.
    ASSERT_EQ(settingsHeader.size(), settingsRow.size()) << settings[1].toStdString();
    EXPECT_EQ(settingsRow.value(settingsHeader.indexOf("starting_balance")), "1500.0");
    EXPECT_EQ(settingsRow.value(settingsHeader.indexOf("cash_deposit")), "1500");

    const QStringList quotes = section("quotes");
    ASSERT_EQ(quotes.size(), 2);
    // Items nested in a quote must come out as their own section, not as a JSON column of the
    // quote.
    EXPECT_FALSE(quotes[0].contains("quote_items"));
    EXPECT_EQ(section("quote_items").size(), 3) << "header and both items";
    EXPECT_EQ(section("invoice_items"), QStringList({"No records"}));
    const QStringList deals = section("deals");
    ASSERT_EQ(deals.size(), 2);
    // The index serves just to prove that the column exists. The title holds a comma inside
    // quotes, so splitting the data row would shift its cells, and the value is searched for as
    // text instead.
    const qsizetype converted = deals[0].split(',').indexOf("is_converted");
    ASSERT_GE(converted, 0);
    EXPECT_TRUE(deals[1].contains("\"Fit-out, phase 1\""));
    EXPECT_TRUE(deals[1].contains(",true,") || deals[1].endsWith(",true")) << deals[1].toStdString();
}

TEST_F(DataExportCsvStackTest, DocumentPackageLinksStoredFilesForAWeek)
{
    const QString today = Clock::now().toTimeZone(kJohannesburg).date().toString(Qt::ISODate);
    // The first run has no documents and must still share a valid package, with a count of 0 and
    // an empty list.
    runTask(DataExportService::exportDocumentPackage());
    EXPECT_EQ(sharedName, "kestrel_documents_" + today + ".json");
    QJsonObject package = QJsonDocument::fromJson(sharedText.toUtf8()).object();
    EXPECT_EQ(package.value("_meta").toObject().value("document_count"), QJsonValue(0));
    EXPECT_EQ(package.value("documents"), QJsonValue(QJsonArray()));

    // A real object is stored first, so that there is something a link can be signed for; the row
    // then carries the path that came back.
    const QString stored = runTask(DocumentsService::storeObject("%PDF-1.4 lease", "lease.pdf"));
    const QByteArray storedRow = R"({"name":"Lease","category":"legal","storage_path":")" + stored.toUtf8() + "\"}";
    insert("documents", storedRow.constData());
    insert("documents", R"({"name":"Share register","storage_path":" manual/share-register "})");

    runTask(DataExportService::exportDocumentPackage());
    package = QJsonDocument::fromJson(sharedText.toUtf8()).object();
    EXPECT_EQ(package.value("_meta").toObject().value("document_count"), QJsonValue(2));
    // Looking entries up by name keeps the checks independent of the order in the package.
    QHash<QString, QJsonObject> byName;
    for (const QJsonValue &entry : package.value("documents").toArray())
        byName.insert(entry.toObject().value("name").toString(), entry.toObject());
    ASSERT_EQ(byName.size(), 2) << sharedText.toStdString();

    const QJsonObject manual = byName.value("Share register");
    // The spaces around the path are trimmed, and a path under manual/ names no stored file, so
    // its link stays empty.
    EXPECT_EQ(manual.value("storage_path"), QJsonValue("manual/share-register"));
    EXPECT_EQ(manual.value("download_url"), QJsonValue(""));
    EXPECT_EQ(manual.value("type"), QJsonValue(""));
    EXPECT_FALSE(manual.contains("category"));

    // The link's token carries its expiry: a week from now.
    const QUrl link(byName.value("Lease").value("download_url").toString());
    // The token is a JWT: three base64url parts joined by dots, with the claims in the middle one.
    // The count is asserted before that part is indexed.
    const QList<QByteArray> token = QUrlQuery(link).queryItemValue("token").toUtf8().split('.');
    ASSERT_EQ(token.size(), 3) << link.toString().toStdString();
    const QJsonObject claims = QJsonDocument::fromJson(
        QByteArray::fromBase64(token[1], QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)).object();
    // The exp claim is in seconds since the epoch, and a week is 7 × 24 × 3600 = 604800. The link
    // was signed a moment earlier, so what is left can't exceed that; 120 seconds are allowed for
    // a slow run.
    const qint64 lifetime = qint64(claims.value("exp").toDouble()) - QDateTime::currentSecsSinceEpoch();
    EXPECT_GT(lifetime, 604800 - 120);
    EXPECT_LE(lifetime, 604800);
}

TEST_F(DataExportCsvStackTest, WithoutACompanyNothingIsShared)
{
    // The company made by the fixture belongs to the first owner, so this new one has none.
    session.signUpOwner(QStringLiteral("csvexportnone"));
    // Wrapping the calls delays each export until the loop runs it inside its own try block.
    const std::function<QCoro::Task<>()> exports[] = {
        [] { return DataExportService::exportAllBusinessData(); },
        [] { return DataExportService::exportFinancialYearSarsCsv(CompanySettings{}, 2025); },
        [] { return DataExportService::exportDocumentPackage(); },
    };
    for (const auto &run : exports) {
        // The try block is written out because the message matters too, not just the exception's
        // type.
        try {
            runTask(run());
            ADD_FAILURE() << "expected a refusal";
        } catch (const AppException &error) {
            EXPECT_EQ(error.message(), "No company found for export");
        }
    }
    EXPECT_EQ(sharedName, "");
    // getCompanyId only looks the company up, whereas getOrCreateCompanyId would make one and hide
    // the side effect this check is after.
    EXPECT_FALSE(runTask(SupabaseService::getCompanyId())) << "no company was made on the way";
}

} // namespace
