// The statement and reports against the real stack, on a Johannesburg clock: the owner's own rows
// of the month or year only, documents near midnight in their own period, the figures, the shared
// file names, and reports without a company.
#include "app/back_office/expenses/expenses_service.h"
#include "app/core/app_exception.h"
#include "app/core/clock.h"
#include "app/core/supabase_service.h"
#include "app/desktop/file_share_service.h"
#include "app/rendering/statement_service.h"
#include "tests/support/pdf_text.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Runs the statement service against a live backend and reads back both the fetched data and the
// text of the PDFs handed to the share sheet. Each test signs up its own owner, plants rows whose
// times sit minutes either side of a period boundary, then fetches or shares and compares.
// Invoices and quotes are written straight to the database for a given company id, while expenses
// go through the app's own service, so an owner has to be signed in first. The replaced share
// sheet and the Clock's zone are process-wide state, set before each test and undone after it.
const QTimeZone kJohannesburg("Africa/Johannesburg");

class StatementStackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qputenv("TZ", "Africa/Johannesburg");
        // The C library may keep the zone it has already read, so a changed TZ is sure to count
        // only after this call.
        tzset();
    }
    void SetUp() override
    {
        Clock::setLocalZone(kJohannesburg);
        // Stands in for the platform's share sheet. The bytes are copied while the handler runs,
        // so the later checks don't depend on the file still being there afterwards.
        FileShareService::setShareSheet([this](ShareRequest request) -> QCoro::Task<> {
            QFile file(request.filePath);
            file.open(QIODevice::ReadOnly);
            sharedBytes.append(file.readAll());
            shared.append(request);
            co_return;
        });
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it has to go before the fixture is destroyed; a
        // later share would otherwise write into a dead object.
        FileShareService::setShareSheet({});
        Clock::reset();
    }

    // Signing up also switches the session, so the services act for the owner created last. A test
    // that needs a second company creates that one first.
    QString signUpWithCompany(const QString &tag)
    {
        session.signUpOwner(tag);
        return *runTask(SupabaseService::getOrCreateCompanyId());
    }
    // Inserts as superuser, which lets a test choose created_at to the minute and write for a
    // company that isn't signed in. An empty paidAt is turned into SQL null by nullif, because an
    // empty string can't be cast to a timestamp.
    static void invoice(const QString &companyId, const QString &number, const QString &status, double total,
                        double paid, const QString &createdAt, const QString &paidAt = {})
    {
        superuserQuery("insert into public.invoices (company_id, invoice_number, client_name, status, total, "
                       "amount_paid, created_at, paid_at) values ($1, $2, 'Mokoena Plumbing', $3, $4, $5, $6, "
                       "nullif($7, '')::timestamptz)",
                       {companyId.toUtf8(), number.toUtf8(), status.toUtf8(), QByteArray::number(total),
                        QByteArray::number(paid), createdAt.toUtf8(), paidAt.toUtf8()});
    }
    static void quote(const QString &companyId, const QString &number, double total, const QString &createdAt)
    {
        superuserQuery("insert into public.quotes (company_id, quote_number, client_name, status, total, created_at) "
                       "values ($1, $2, 'Dube Electrical', 'sent', $3, $4)",
                       {companyId.toUtf8(), number.toUtf8(), QByteArray::number(total), createdAt.toUtf8()});
    }
    // Files the expense for the signed-in owner at local midnight. That is already an edge case: 1
    // December 00:00 in Johannesburg is 30 November 22:00 UTC, so a month cut in UTC would lose
    // it.
    static void expense(const QString &description, QDate day, double amount, bool claimable)
    {
        runTask(ExpensesService::add("travel", QDateTime(day, QTime(0, 0), kJohannesburg), description, std::nullopt,
                                     claimable, amount, Expense::vatFor(amount, claimable)));
    }
    // Keeps the order of the rows, so a comparison with the result checks the sorting as well as
    // the selection.
    static QStringList numbers(const QList<QJsonObject> &rows, const QString &key)
    {
        QStringList result;
        for (const QJsonObject &row : rows)
            result << row.value(key).toString();
        return result;
    }

    AppBackendSession session{StackEnv::get().backendUrl, StackEnv::get().anonKey};
    // Filled together with sharedBytes, so the same index in both lists belongs to one share.
    QList<ShareRequest> shared;
    QList<QByteArray> sharedBytes;
};

TEST_F(StatementStackTest, MonthlyStatementHoldsTheOwnersMonthInLocalTime)
{
    // This company comes first so that the next sign-up becomes the current owner. Its invoice
    // falls within December and could be kept out only by its company.
    const QString otherCompany = signUpWithCompany(QStringLiteral("statement-other"));
    invoice(otherCompany, "OTHER-1", "sent", 5000, 0, "2024-12-10T10:00:00+02:00");

    const QString company = signUpWithCompany(QStringLiteral("statement"));
    // At +02:00 the four invoices test both ends of the month. INV-A1 is 30 November 22:30 UTC yet
    // belongs to December, and INV-A3 is 31 December 22:15 UTC yet belongs to January. Cutting by
    // UTC would swap the two, while INV-A0 and INV-A2 fall in the same month either way.
    invoice(company, "INV-A0", "paid", 999, 999, "2024-11-30T23:30:00+02:00");
    invoice(company, "INV-A1", "sent", 1000, 400, "2024-12-01T00:30:00+02:00");
    invoice(company, "INV-A2", "cancelled", 500, 0, "2024-12-31T23:30:00+02:00");
    invoice(company, "INV-A3", "sent", 777, 0, "2025-01-01T00:15:00+02:00");
    quote(company, "QUO-A1", 2000, "2024-12-15T12:00:00+02:00");
    expense("Diesel", {2024, 12, 1}, 1150, true);
    expense("Coffee", {2024, 12, 31}, 46, false);
    expense("Tyres", {2024, 11, 30}, 3000, true);

    const StatementData data = runTask(StatementService::fetchMonth(2024, 12));
    // Newest first, and the cancelled INV-A2 is still listed.
    EXPECT_EQ(numbers(data.invoices, "invoice_number"), QStringList({"INV-A2", "INV-A1"}));
    EXPECT_EQ(numbers(data.quotes, "quote_number"), QStringList({"QUO-A1"}));
    ASSERT_EQ(data.expenses.size(), 2);
    // The cancelled invoice counts here too: 1000 + 500 = 1500.
    EXPECT_DOUBLE_EQ(data.invoiced, 1500);
    EXPECT_DOUBLE_EQ(data.paid, 400);
    EXPECT_DOUBLE_EQ(data.expenseTotal, 1196);
    // Only the claimable Diesel contributes: the VAT contained in 1150 at 15% is 1150 × 15 / 115 =
    // 150. Coffee is in the expense total, 1150 + 46 = 1196, but adds nothing to the claim.
    EXPECT_DOUBLE_EQ(data.vatClaim, 150);

    CompanySettings settings;
    settings.companyName = QStringLiteral("Karoo Ridge Projects (Pty) Ltd");
    runTask(StatementService::shareStatement(2024, 12, settings));
    ASSERT_EQ(shared.size(), 1);
    EXPECT_EQ(shared[0].displayName, QStringLiteral("Statement_December_2024.pdf"));
    PdfText pdf(sharedBytes[0]);
    const QString text = pdf.flat(0);
    // R 304.00 is not among the fetched figures checked above; it is invoiced less expenses, 1500
    // - 1196.
    for (const char *expected : {"December 2024", "INV-A1", "INV-A2", "CANCELLED", "QUO-A1", "1 Dec", "31 Dec",
                                 "R 1,500.00", "R 400.00", "R 1,196.00", "R 304.00", "R 150.00", "Page 1 of 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    for (const char *absent : {"INV-A0", "INV-A3", "OTHER-1", "Tyres"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(absent))) << absent;

    // A month without rows still yields a readable PDF with a notice instead of failing.
    const PdfText empty(runTask(StatementService::buildStatementPdf(2024, 3, settings)));
    EXPECT_TRUE(empty.flat(0).contains(QStringLiteral("No activity recorded for March 2024.")));
}

TEST_F(StatementStackTest, FinancialYearAndFullBusinessReports)
{
    const QString company = signUpWithCompany(QStringLiteral("reports"));
    // The year runs from 1 July 2024 to 30 June 2025 in local time. INV-FIRST is 30 June 22:30 UTC
    // and INV-OUT-AFTER is 30 June 2025 22:10 UTC, so UTC bounds would drop the first and let the
    // second in. INV-FIRST is also overpaid by 200, and its paid_at is 31 March 23:30 UTC, which
    // must print as 1 April.
    invoice(company, "INV-OUT-BEFORE", "paid", 100, 100, "2024-06-30T23:30:00+02:00");
    invoice(company, "INV-FIRST", "paid", 1000, 1200, "2024-07-01T00:30:00+02:00", "2025-04-01T01:30:00+02:00");
    invoice(company, "INV-LAST", "cancelled", 1000, 300, "2025-06-30T23:30:00+02:00");
    invoice(company, "INV-OUT-AFTER", "sent", 100, 0, "2025-07-01T00:10:00+02:00");
    expense("Laptop", {2024, 7, 1}, 23000, true);
    expense("Old desk", {2024, 6, 30}, 800, false);
    // Neither inserted alphabetically nor in the order expected below, so the report's order can't
    // come from the insertion sequence.
    for (const char *name : {"Abe Motors", "Zulu Traders", "Mokoena Plumbing"})
        superuserQuery("insert into public.clients (company_id, name, city) values ($1, $2, 'Durban')",
                       {company.toUtf8(), name});

    CompanySettings settings;
    settings.financialYearEndMonth = 6;
    settings.financialYearEndDay = 30;
    // The year passed is the one in which the financial year ends, so 2025 with a 30 June end
    // starts on 1 July 2024.
    const FinancialYearData year = runTask(StatementService::fetchFinancialYear(settings, 2025));
    EXPECT_EQ(numbers(year.invoices, "invoice_number"), QStringList({"INV-LAST", "INV-FIRST"}));
    ASSERT_EQ(year.expenses.size(), 1);
    EXPECT_EQ(year.expenses[0].description, QStringLiteral("Laptop"));

    runTask(StatementService::shareFinancialYearStatement(settings, 2025));
    ASSERT_EQ(shared.size(), 1);
    EXPECT_EQ(shared[0].displayName, QStringLiteral("Financial_Year_20250630.pdf"));
    const QString yearText = PdfText(sharedBytes[0]).flat(0);
    // R 2,000.00 is both invoices together, the cancelled one included. R 700.00 is INV-LAST's
    // 1000 less its 300; the 200 overpaid on INV-FIRST isn't set against it, which would give 500.
    for (const char *expected : {"Period: 1 Jul 2024 \u2013 30 Jun 2025", "INV-FIRST", "2025-04-01", "R 2,000.00",
                                 "R 1,000.00", "R 700.00", "2024-07-01", "R 23,000.00"})
        EXPECT_TRUE(yearText.contains(QString::fromUtf8(expected))) << expected;
    // The shared prefix covers the invoice before the year and the one after it in a single check.
    EXPECT_FALSE(yearText.contains(QStringLiteral("INV-OUT")));

    // This report has no period, so the two INV-OUT invoices count as well: 100 + 1200 + 300 + 0
    // gives the 1600 paid.
    runTask(StatementService::shareFullBusinessPdf());
    ASSERT_EQ(shared.size(), 2);
    EXPECT_EQ(shared[1].displayName,
              StatementService::fullBusinessFileName(Clock::now().toTimeZone(kJohannesburg).date()));
    const QString fullText = PdfText(sharedBytes[1]).flat(0);
    const qsizetype zulu = fullText.indexOf(QStringLiteral("Zulu Traders"));
    // The city is part of the search because the invoices carry the same client name; with it,
    // only the client's own row can match. Clients are expected in descending order of name.
    const qsizetype mokoena = fullText.indexOf(QStringLiteral("Mokoena Plumbing Durban"));
    const qsizetype abe = fullText.indexOf(QStringLiteral("Abe Motors"));
    EXPECT_TRUE(zulu >= 0 && zulu < mokoena && mokoena < abe) << fullText.toStdString();
    EXPECT_TRUE(fullText.contains(QStringLiteral("R 1,600.00"))); // paid, the cancelled invoice's 300 included
    EXPECT_TRUE(fullText.contains(QStringLiteral("No records available."))); // no quotes
}

TEST_F(StatementStackTest, ReportsWithoutACompanyFailInsteadOfSharingAnEmptyFile)
{
    session.signUpOwner(QStringLiteral("reports-signed-out"));
    runTask(SupabaseService::signOut());
    // The inner catch checks the message and rethrows, since EXPECT_THROW looks at the type alone
    // and needs the exception to reach it.
    EXPECT_THROW(
        {
            try {
                runTask(StatementService::shareFinancialYearStatement(CompanySettings{}, 2025));
            } catch (const AppException &error) {
                EXPECT_EQ(error.message(), QStringLiteral("Not signed in"));
                throw;
            }
        },
        AppException);
    EXPECT_THROW(runTask(StatementService::shareFullBusinessPdf()), AppException);
    EXPECT_TRUE(shared.isEmpty());

    // The monthly statement behaves differently from the two reports above: signed out, it still
    // shares a PDF, with the notice for a month without activity.
    runTask(StatementService::shareStatement(2024, 12, CompanySettings{}));
    ASSERT_EQ(shared.size(), 1);
    EXPECT_TRUE(PdfText(sharedBytes[0]).flat(0).contains(QStringLiteral("No activity recorded for December 2024.")));
}

} // namespace
