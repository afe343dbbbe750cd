// Quotes and invoices still save against an older backend schema: a write the backend refuses for a
// column it lacks (`currency`, `image_path`) or for a status check without "partly_paid" is repeated
// without that column or with "sent", and the document reloads. Runs a stack of its own, since it
// changes the schema.
#include "app/sales/invoice_payment_state.h"
#include "app/sales/invoices/invoice_service.h"
#include "app/sales/quotes/quote_service.h"
#include "app/core/supabase_service.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/private_stack.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QHash>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// The suite starts one private stack for the whole fixture, points superuser queries at it through
// an environment variable, and signs up an owner before each test. A test narrows the schema with
// superuser SQL, saves documents through the quote and invoice services, then reads them back both
// through those services and as raw table rows. The raw rows show what was really stored, which
// the services' own defaults would hide. Each test puts the schema back at its end, because the
// next one runs on the same stack.
struct MissingColumns {
    const char *name;
    QStringList tables; // each loses `column`
    QString column;
    QString restore;    // the column's definition, added back afterwards
};

class SalesLegacySchema : public ::testing::Test {
protected:
    // A failed start is only remembered here in `started`; the assertion in SetUp() then stops
    // each test before it touches the stack.
    static void SetUpTestSuite()
    {
        stack = new PrivateStack(QStringLiteral("sales-legacy"));
        started = stack->run(QStringLiteral("start"));
        qputenv("KESTREL_RUN_DIR", stack->runDir().toUtf8()); // superuser queries go to this stack
    }
    static void TearDownTestSuite()
    {
        // The stack is destroyed through the object, so this has to come before the delete.
        stack->run(QStringLiteral("destroy"));
        delete stack;
        stack = nullptr;
    }

    // The order is fixed: the session is built from the running stack's URL and key, the owner
    // signs up through it, and only then is the company id asked for, which quote() and through it
    // invoice() need.
    void SetUp() override
    {
        ASSERT_TRUE(started) << "the private stack did not start";
        session = std::make_unique<AppBackendSession>(stack->value(QStringLiteral("KESTREL_BACKEND_URL")),
                                                      stack->value(QStringLiteral("KESTREL_ANON_KEY")).toUtf8());
        session->signUpOwner(QStringLiteral("legacy"));
        companyId = *runTask(SupabaseService::getOrCreateCompanyId());
    }

    // Each line is worth 2 x 100 = 200 before VAT. An empty `imagePath` stands for a line without
    // a picture.
    static LineItem line(const QString &description, std::optional<QString> imagePath)
    {
        LineItem item;
        item.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        item.description = description;
        item.quantity = 2;
        item.unitPrice = 100;
        item.unit = QStringLiteral("each");
        item.imagePath = std::move(imagePath);
        return item;
    }
    // The first line has a picture path and the second has none, so a write with `image_path`
    // meets both a value and a null. The tests rely on this order when they look at items[0].
    QList<LineItem> lines() const
    {
        return {line(QStringLiteral("First"), QStringLiteral("company/first.png")), line(QStringLiteral("Second"), {})};
    }
    Quote quote() const
    {
        Quote quote = QuoteService::createBlankQuote(companyId);
        quote.clientName = QStringLiteral("Old Schema Traders");
        quote.items = lines();
        return quote;
    }
    Invoice invoice() const
    {
        Invoice invoice = QuoteService::convertToInvoice(quote(), false);
        // The quote converted here is a new one that was never saved, so the link to it is
        // cleared: it would name a quote the backend does not hold.
        invoice.quoteId.reset();
        return invoice;
    }

    // Keeps the order of the lines, so comparing the result checks their sequence as well as their
    // text.
    static QStringList descriptionsOf(const QList<LineItem> &items)
    {
        QStringList descriptions;
        for (const LineItem &item : items)
            descriptions << item.description;
        return descriptions;
    }

    // Static because the suite's set-up and tear-down are static and its tests share one stack;
    // the session and company id below belong to a single test.
    static PrivateStack *stack;
    static bool started;
    std::unique_ptr<AppBackendSession> session;
    QString companyId;
};

PrivateStack *SalesLegacySchema::stack = nullptr;
bool SalesLegacySchema::started = false;

TEST_F(SalesLegacySchema, AColumnTheBackendLacksIsLeftOutAndTheDocumentSaved)
{
    // `currency` sits on the documents and `image_path` on their lines, so between them the cases
    // cover a refused document write and a refused line write.
    const QList<MissingColumns> cases{
        {"currency", {"quotes", "invoices"}, "currency", "text not null default 'ZAR'"},
        {"image_path", {"quote_items", "invoice_items"}, "image_path", "text"},
    };
    for (const MissingColumns &missing : cases) {
        SCOPED_TRACE(missing.name);
        // Table and column names cannot be bound as SQL parameters, so they are put into the text;
        // they come from the table above.
        for (const QString &table : missing.tables)
            superuserQuery(QStringLiteral("alter table public.%1 drop column %2").arg(table, missing.column).toUtf8());

        // Every pass makes new documents, so no row of the previous case is read by mistake.
        const Quote q = quote();
        const QString quoteNumber = runTask(QuoteService::save(q));
        const Invoice inv = invoice();
        const QString invoiceNumber = runTask(InvoiceService::save(inv));

        const std::optional<Quote> loadedQuote = runTask(QuoteService::getById(q.id));
        // Stops the test here, since the optional is dereferenced from the next line on.
        ASSERT_TRUE(loadedQuote);
        EXPECT_EQ(loadedQuote->quoteNumber, quoteNumber);
        EXPECT_EQ(descriptionsOf(loadedQuote->items), (QStringList{"First", "Second"}));
        EXPECT_DOUBLE_EQ(loadedQuote->totalInclVat(), q.totalInclVat());
        const std::optional<Invoice> loadedInvoice = runTask(InvoiceService::getById(inv.id));
        ASSERT_TRUE(loadedInvoice);
        EXPECT_EQ(loadedInvoice->invoiceNumber, invoiceNumber);
        EXPECT_EQ(descriptionsOf(loadedInvoice->items), (QStringList{"First", "Second"}));
        EXPECT_EQ(loadedInvoice->clientName, "Old Schema Traders");
        EXPECT_EQ(loadedInvoice->currency, "ZAR") << "an absent currency reads as the default";
        if (missing.column == QLatin1String("image_path")) {
            EXPECT_FALSE(loadedInvoice->items[0].imagePath) << "the column is gone, so is the path";
        } else {
            EXPECT_EQ(loadedInvoice->items[0].imagePath, "company/first.png") << "only the missing column is left out";
        }
        // One stored row per table. The line ids are taken from the reloaded documents, so they
        // name lines the backend holds.
        const QHash<QString, QString> storedIds{{"quotes", q.id},
                                                {"invoices", inv.id},
                                                {"quote_items", loadedQuote->items[0].id},
                                                {"invoice_items", loadedInvoice->items[0].id}};
        for (const QString &table : missing.tables) {
            const QJsonObject stored = superuserRow(table, QStringLiteral("id"), storedIds.value(table));
            // Without this check the next one would prove nothing: an empty object for a row that
            // was not found has no such column either.
            EXPECT_FALSE(stored.isEmpty()) << table.toStdString();
            EXPECT_FALSE(stored.contains(missing.column)) << table.toStdString();
        }

        // Put back before the next case, so that each case meets a schema lacking just its own
        // column.
        for (const QString &table : missing.tables)
            superuserQuery(QStringLiteral("alter table public.%1 add column %2 %3")
                               .arg(table, missing.column, missing.restore)
                               .toUtf8());
    }
}

TEST_F(SalesLegacySchema, AStatusCheckWithoutPartlyPaidStoresSent)
{
    // PostgreSQL cannot change the expression of a check in place, so the constraint is dropped
    // and added again under the same name. Adding it also tests the rows already stored.
    superuserQuery("alter table public.invoices drop constraint invoices_status_check");
    superuserQuery("alter table public.invoices add constraint invoices_status_check "
                   "check (status in ('draft', 'sent', 'paid', 'overdue', 'cancelled'))");

    Invoice partlyPaid = invoice();
    // The two lines come to 400 before VAT, so 50 is a part payment.
    partlyPaid.amountPaid = 50;
    runTask(InvoiceService::save(partlyPaid));
    // Read as a raw row, because the question is what the status column holds, not what the app
    // makes of it.
    const QJsonObject saved = superuserRow("invoices", "id", partlyPaid.id);
    EXPECT_EQ(saved.value("status").toString(), "sent");
    EXPECT_EQ(InvoicePaymentState::fromRow(saved).status(), "partly_paid") << "the shown status follows the payment";
    // The repeated write must neither lose the lines nor store them twice.
    EXPECT_EQ(runTask(InvoiceService::getById(partlyPaid.id))->items.size(), 2);

    // The second way to a part payment: the invoice is stored unpaid first, and recordPayment()
    // then changes the existing row.
    Invoice unpaid = invoice();
    runTask(InvoiceService::save(unpaid));
    const std::optional<InvoiceSummary> paid =
        runTask(InvoiceService::recordPayment(unpaid.id, QStringLiteral("cash"), 10));
    ASSERT_TRUE(paid);
    // The summary carries both readings: the stored status falls back to sent, while the one
    // worked out from the 10 paid is still partly paid.
    EXPECT_EQ(paid->status, InvoiceStatus::Sent) << "the status after a part payment";
    EXPECT_EQ(paid->payment.amountPaid(), 10);
    EXPECT_EQ(paid->payment.status(), "partly_paid");

    // The wider list allows every status the narrow one did, so rows stored meanwhile pass when
    // the check is added.
    superuserQuery("alter table public.invoices drop constraint invoices_status_check");
    superuserQuery("alter table public.invoices add constraint invoices_status_check "
                   "check (status in ('draft', 'sent', 'partly_paid', 'paid', 'overdue', 'cancelled'))");
}

} // namespace
