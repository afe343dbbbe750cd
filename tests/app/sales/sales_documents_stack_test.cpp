// Quotes and invoices against the real stack: numbering, save and reload, the fence around another
// company's documents, and payments.
#include "app/core/app_exception.h"
#include "app/core/clock.h"
#include "app/sales/invoices/invoice_service.h"
#include "app/sales/quotes/quote_service.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_exceptions.h"
#include "tests/app/sales/sales_stack_fixture.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QUuid>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Saves documents through the quote and invoice services, then compares what the services load
// with what a superuser reads straight from the tables, where row rules hide nothing. The service
// calls that touch the backend are coroutines, and runTask drives one to its result; where two
// must overlap, both are created before either is waited for. The fixture supplies the signed-in
// session, its company and builders for sample documents. Signing up a second owner changes who
// the later calls act for, so the order of steps matters there.
QStringList descriptionsOf(const QList<LineItem> &items)
{
    QStringList descriptions;
    for (const LineItem &item : items)
        descriptions.append(item.description);
    return descriptions;
}

// Binds the id as $1 and hands back the database's answer as text, which is why callers compare it
// with "0" or "1" in quotes.
QByteArray count(const QByteArray &sql, const QString &id)
{
    return superuserQuery(sql, {id.toUtf8()});
}

using NumberingStackTest = SalesStackTest;

TEST_F(NumberingStackTest, NextNumberReadsOnlyItsSeries)
{
    Clock::setNow([] { return QDateTime(QDate(2030, 3, 15), QTime(10, 0)); });
    EXPECT_EQ(runTask(InvoiceService::nextInvoiceNumber()), "INV-2030-0001") << "a company without invoices";
    // Of these only INV-2030-0041 belongs to the series INV-2030- and ends in plain digits, so the
    // answer below is 42. The others differ by year, prefix, letter case, a missing dash or
    // something after the number. Counting the lower-case one, for instance, would give 0901.
    for (const char *number : {"INV-2030-0041", "INV-2029-0120", "QUO-2030-0500", "INV-2030-0007 ", "INV-2030-0012A",
                               "inv-2030-0900", "INV-2030-3-14", "INV2030-0777"})
        insertNumber("invoices", "invoice_number", number, "2030-01-01T00:00:00Z");
    // The spaces around the prefix are trimmed before the series is matched, and none turn up in
    // the new number.
    EXPECT_EQ(runTask(InvoiceService::nextInvoiceNumber(" INV- ")), "INV-2030-0042");
    // The prefix is used as given, without adding a dash. That makes INV2030- a series of its own,
    // whose highest number is 0777.
    EXPECT_EQ(runTask(InvoiceService::nextInvoiceNumber("INV")), "INV2030-0778");
    EXPECT_EQ(runTask(QuoteService::nextQuoteNumber()), "KT-2030-0001") << "quotes are numbered from their own table";

    // Four digits are a minimum width, not a limit: 9999 is followed by 10000 and does not wrap
    // round or get cut.
    insertNumber("invoices", "invoice_number", "INV-2030-9999", "2030-02-01T00:00:00Z");
    EXPECT_EQ(runTask(InvoiceService::nextInvoiceNumber()), "INV-2030-10000");

    Clock::setNow([] { return QDateTime(QDate(2031, 1, 2), QTime(8, 0)); });
    EXPECT_EQ(runTask(InvoiceService::nextInvoiceNumber()), "INV-2031-0001") << "last year's numbers do not count";
    // The replaced clock stays in force until it is reset; a later test in the same process would
    // otherwise run in 2031.
    Clock::reset();
}

TEST_F(NumberingStackTest, RacingSavesKeepNumbersApart)
{
    const QString proposed = runTask(QuoteService::nextQuoteNumber("QUO-"));
    Quote first = quoteWith({line("First", 1, 10)});
    Quote second = quoteWith({line("Second", 1, 20)});
    first.quoteNumber = second.quoteNumber = proposed;
    // Both requests are on the wire before either answer arrives.
    QCoro::Task<QString> firstSave = QuoteService::save(first);
    QCoro::Task<QString> secondSave = QuoteService::save(second);
    // A QCoro task starts running when it is called, so the second save goes on while this line
    // waits for the first. The moves are needed because a task cannot be copied.
    const QString firstNumber = runTask(std::move(firstSave));
    const QString secondNumber = runTask(std::move(secondSave));
    EXPECT_NE(firstNumber, secondNumber);
    // Together with the inequality above, this means exactly one save kept the proposed number and
    // the other was given a new one. Which of them wins is left open, since the order of arrival
    // is not fixed.
    EXPECT_TRUE((QStringList{firstNumber, secondNumber}.contains(proposed)));
    EXPECT_EQ(runTask(QuoteService::getById(first.id))->quoteNumber, firstNumber);
    EXPECT_EQ(runTask(QuoteService::getById(second.id))->quoteNumber, secondNumber);

    Invoice unnumbered = invoiceWith({line("Work", 1, 100)});
    // No number was set on this invoice, so save has to pick one and return it; the reload proves
    // that the returned number is the stored one.
    const QString given = runTask(InvoiceService::save(unnumbered));
    EXPECT_TRUE(given.startsWith("INV-")) << given.toStdString();
    EXPECT_EQ(runTask(InvoiceService::getById(unnumbered.id))->invoiceNumber, given);
}

TEST_F(SalesStackTest, QuoteSaveAndReloadKeepsLinesInOrder)
{
    Quote quote = quoteWith({line("A", 2, 100), line("B", 1, 100, 0), line("C", 3, 19.99)});
    quote.quoteNumber = "KT-2030-0001";
    quote.discountPercent = 10;
    quote.depositMode = "amount";
    quote.fixedDepositAmount = 50;
    quote.sourceDealId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    quote.items[2].imagePath = "company/pic.png";
    // The hour is close to midnight on purpose of the date check below: a value moved forward by
    // one hour while being stored would come back as 1 April.
    quote.validUntil = QDateTime(QDate(2030, 3, 31), QTime(23, 0));
    runTask(QuoteService::save(quote));

    const std::optional<Quote> loaded = runTask(QuoteService::getById(quote.id));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(descriptionsOf(loaded->items), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(loaded->items[2].imagePath, "company/pic.png");
    // A line without a picture must come back with no path at all, not with an empty one, because
    // the two mean different things when a line is saved again.
    EXPECT_FALSE(loaded->items[0].imagePath);
    EXPECT_DOUBLE_EQ(loaded->items[2].unitPrice, 19.99);
    EXPECT_EQ(loaded->companyId, companyId);
    EXPECT_EQ(loaded->sourceDealId, quote.sourceDealId);
    EXPECT_EQ(loaded->validUntil.date(), QDate(2030, 3, 31));
    EXPECT_FALSE(loaded->notes);
    EXPECT_FALSE(loaded->clientVatNumber);
    EXPECT_EQ(loaded->depositMode, "amount");
    EXPECT_DOUBLE_EQ(loaded->totalInclVat(), quote.totalInclVat());
    const QJsonObject row = superuserRow("quotes", "id", quote.id);
    // The comparison is exact. The lines come to 200 + 100 + 59.97 = 359.97, and 10% off leaves
    // 323.973, so rounding to cents before storing would show here.
    EXPECT_EQ(row.value("total").toDouble(), quote.totalExclVat() + quote.totalVat()) << "stored unrounded";
    EXPECT_EQ(row.value("vat_amount").toDouble(), quote.totalVat());

    // B and C kept (C first now), A dropped, D new; no source deal given: the stored one stays.
    Quote edited = *loaded;
    edited.items = {loaded->items[2], loaded->items[1], line("D", 1, 5)};
    // This is a path that is present but empty, as opposed to an absent one.
    edited.items[0].imagePath = QString();
    edited.sourceDealId.reset();
    runTask(QuoteService::save(edited));
    const QList<LineItem> items = runTask(QuoteService::getItems(quote.id));
    ASSERT_EQ(items.size(), 3);
    // The id has to survive the save: a kept line is updated in place and moved, not deleted and
    // inserted anew.
    EXPECT_EQ(items[0].id, loaded->items[2].id);
    EXPECT_EQ(items[0].imagePath, "company/pic.png") << "an empty path keeps the stored one";
    // Positions count from zero in list order, so the second line has 1.
    EXPECT_EQ(superuserRow("quote_items", "id", items[1].id).value("sort_order").toInt(), 1);
    EXPECT_EQ(items[2].description, "D");
    EXPECT_EQ(count("select count(*) from public.quote_items where id = $1::uuid", loaded->items[0].id), "0");
    EXPECT_EQ(runTask(QuoteService::getById(quote.id))->sourceDealId, quote.sourceDealId);

    edited.items.clear();
    runTask(QuoteService::save(edited));
    EXPECT_TRUE(runTask(QuoteService::getItems(quote.id)).isEmpty()) << "a quote without lines keeps none";

    runTask(QuoteService::updateStatus(quote.id, QuoteStatus::Sent));
    EXPECT_EQ(superuserRow("quotes", "id", quote.id).value("status").toString(), "sent");
    EXPECT_EQ(runTask(QuoteService::getById(quote.id))->status, QuoteStatus::Sent);
    // An unknown id gives an empty optional, not an exception.
    EXPECT_FALSE(runTask(QuoteService::getById(QUuid::createUuid().toString(QUuid::WithoutBraces))));
}

TEST_F(SalesStackTest, InvoiceSaveReloadAndDeleteWithItsLines)
{
    // An invoice without lines is refused, whereas a quote may be saved with none.
    EXPECT_THROW(runTask(InvoiceService::save(invoiceWith({}))), AppException);

    Invoice invoice = invoiceWith({line("Design", 2, 450), line("Hosting", 1, 250, 0)});
    invoice.invoiceNumber = "INV-2030-0100";
    // The total is 900 + 135 VAT + 250 without VAT = 1285, so 100 is a part payment, and save
    // derives the stored status from that.
    invoice.amountPaid = 100;
    invoice.paymentMethod = "cash";
    invoice.dueDate = QDateTime(QDate(2030, 4, 30), QTime(9, 0));
    invoice.notes = "Thanks";
    runTask(InvoiceService::save(invoice));

    const QJsonObject row = superuserRow("invoices", "id", invoice.id);
    EXPECT_EQ(row.value("status").toString(), "partly_paid") << "a part payment on a draft";
    EXPECT_EQ(row.value("due_date").toString(), "2030-04-30");
    EXPECT_EQ(row.value("total").toDouble(), invoice.totalInclVat());
    const std::optional<Invoice> loaded = runTask(InvoiceService::getById(invoice.id));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(descriptionsOf(loaded->items), (QStringList{"Design", "Hosting"}));
    EXPECT_EQ(loaded->paymentMethod, "cash");
    EXPECT_EQ(loaded->notes, "Thanks");
    // The quote link may be absent or filled, but a missing one must not come back as an empty
    // string.
    EXPECT_FALSE(loaded->quoteId.has_value() && loaded->quoteId->isEmpty());
    const QList<InvoiceSummary> listed = runTask(InvoiceService::getAll());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].invoiceNumber, "INV-2030-0100");
    EXPECT_EQ(listed[0].status, InvoiceStatus::PartlyPaid);
    EXPECT_EQ(listed[0].payment.status(), "partly_paid");
    EXPECT_EQ(listed[0].payment.amountPaid(), 100);

    runTask(InvoiceService::delete_(invoice.id));
    EXPECT_FALSE(runTask(InvoiceService::getById(invoice.id)));
    // Counting as superuser matters here: lines left behind without their invoice might be
    // invisible to the owner.
    EXPECT_EQ(count("select count(*) from public.invoice_items where invoice_id = $1::uuid", invoice.id), "0");
}

TEST_F(SalesStackTest, AnotherOwnerCannotReadOrChangeAQuote)
{
    Quote quote = quoteWith({line("Secret work", 1, 999)});
    quote.quoteNumber = "KT-2030-0007";
    runTask(QuoteService::save(quote));

    // From here on the service calls act for the new owner; the first quote stays with the first
    // company.
    session.signUpOwner(QStringLiteral("intruder"));
    const QString otherCompany = *runTask(SupabaseService::getOrCreateCompanyId());
    ASSERT_NE(otherCompany, companyId);

    EXPECT_FALSE(runTask(QuoteService::getById(quote.id)));
    EXPECT_TRUE(runTask(QuoteService::getItems(quote.id)).isEmpty());
    EXPECT_TRUE(runTask(QuoteService::getAll()).isEmpty());
    // Neither this call nor the delete reports an error, since they find no row they may touch.
    // Only the superuser reads at the end prove that nothing changed.
    runTask(QuoteService::updateStatus(quote.id, QuoteStatus::Declined));
    runTask(QuoteService::delete_(quote.id));
    Quote takeover = quote;
    takeover.clientName = "Intruder";
    takeover.items = {line("Injected", 1, 1)};
    EXPECT_THROW(runTask(QuoteService::save(takeover)), supabase::PostgrestException);
    // A line of the other company's quote cannot be moved into a quote of one's own either.
    Quote own = quoteWith({quote.items[0]});
    // The line keeps the id it has in the other company's quote, so saving it would have to
    // rewrite that row, and the backend refuses.
    EXPECT_THROW(runTask(QuoteService::save(own)), supabase::PostgrestException);

    const QJsonObject stored = superuserRow("quotes", "id", quote.id);
    EXPECT_EQ(stored.value("status").toString(), "draft");
    EXPECT_EQ(stored.value("client_name").toString(), "Acme Traders");
    EXPECT_EQ(count("select count(*) from public.quote_items where quote_id = $1::uuid", quote.id), "1");
    EXPECT_EQ(superuserRow("quote_items", "id", quote.items[0].id).value("description").toString(), "Secret work");
}

TEST_F(SalesStackTest, PaymentsAddUpAndSetTheStatus)
{
    Invoice invoice = invoiceWith({line("Service", 1, 1000)}); // total 1150
    invoice.status = InvoiceStatus::Sent;
    runTask(InvoiceService::save(invoice));

    InvoiceSummary row = *runTask(InvoiceService::recordPayment(invoice.id, "eft", 500));
    EXPECT_EQ(row.payment.amountPaid(), 500);
    EXPECT_EQ(row.status, InvoiceStatus::Sent) << "a part payment leaves a sent invoice sent";
    EXPECT_EQ(row.payment.status(), "partly_paid");
    // The payment moment is set from the first part payment on, not just when the invoice is
    // settled.
    EXPECT_TRUE(runTask(InvoiceService::getById(invoice.id))->paidAt);

    // 500 + 800 would be 1300, so the recorded amount is capped at 1150 and the last 150 are not
    // counted.
    row = *runTask(InvoiceService::recordPayment(invoice.id, "card", 800));
    EXPECT_DOUBLE_EQ(row.payment.amountPaid(), 1150) << "stops at the total";
    EXPECT_EQ(row.status, InvoiceStatus::Paid);
    EXPECT_EQ(row.paymentMethod, "card");

    EXPECT_THROW(runTask(InvoiceService::recordPayment(invoice.id, "eft", -200)), AppException);
    // The service has just refused a negative amount itself, so the database function is called
    // directly to show that it holds the same rule on its own.
    supabase::SupabaseClient *client = runTask(SupabaseService::getClient());
    try {
        runTask(client->rpc("record_invoice_payment", {{"p_invoice_id", invoice.id}, {"p_amount", -5},
                                                       {"p_payment_method", "eft"}, {"p_paid_at", QJsonValue::Null}})
                    .execute());
        ADD_FAILURE() << "the backend took a negative payment";
    } catch (const supabase::PostgrestException &error) {
        // The text is checked because a failure of another kind, such as a wrong parameter, would
        // raise the same exception type.
        EXPECT_TRUE(error.message().contains("cannot be negative")) << error.message().toStdString();
    }
    EXPECT_DOUBLE_EQ(runTask(InvoiceService::getById(invoice.id))->amountPaid, 1150);
    EXPECT_FALSE(runTask(InvoiceService::recordPayment(QUuid::createUuid().toString(QUuid::WithoutBraces), "eft", 5)));

    runTask(InvoiceService::updateStatus(invoice.id, InvoiceStatus::Cancelled));
    // Zero is accepted, unlike a negative amount, and must not turn a cancelled invoice back into
    // a paid one. Its revenue counts as 0 although 1150 had been recorded before.
    row = *runTask(InvoiceService::recordPayment(invoice.id, "eft", 0));
    EXPECT_EQ(row.status, InvoiceStatus::Cancelled);
    EXPECT_EQ(row.payment.recognizedRevenue(), 0);
}

TEST_F(SalesStackTest, PaymentsRecordedAtOnceBothCount)
{
    Invoice invoice = invoiceWith({line("Service", 1, 1000)}); // total 1150
    runTask(InvoiceService::save(invoice));
    // Both payments are started before either is awaited. If each wrote back a sum worked out from
    // the amount it had read earlier, one would be lost and 300 or 400 would remain instead of
    // 700.
    QCoro::Task<std::optional<InvoiceSummary>> first = InvoiceService::recordPayment(invoice.id, "eft", 300);
    QCoro::Task<std::optional<InvoiceSummary>> second = InvoiceService::recordPayment(invoice.id, "cash", 400);
    runTask(std::move(first));
    runTask(std::move(second));
    const QJsonObject row = superuserRow("invoices", "id", invoice.id);
    EXPECT_DOUBLE_EQ(row.value("amount_paid").toDouble(), 700);
    EXPECT_EQ(row.value("status").toString(), "partly_paid");

    QCoro::Task<std::optional<InvoiceSummary>> third = InvoiceService::recordPayment(invoice.id, "eft", 200);
    QCoro::Task<std::optional<InvoiceSummary>> fourth = InvoiceService::recordPayment(invoice.id, "eft", 250);
    // The order does not matter: 700 becomes 900 or 950 after one payment and exactly 1150 after
    // both, so whichever comes last settles the invoice.
    runTask(std::move(third));
    runTask(std::move(fourth));
    const QJsonObject settled = superuserRow("invoices", "id", invoice.id);
    EXPECT_DOUBLE_EQ(settled.value("amount_paid").toDouble(), 1150);
    EXPECT_EQ(settled.value("status").toString(), "paid") << "the last amount decides the stored status";
}

} // namespace
