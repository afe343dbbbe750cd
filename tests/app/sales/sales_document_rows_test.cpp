// The row mapping of quotes and invoices and of their list summaries, without the backend.
#include "app/core/clock.h"
#include "app/core/json_field_reader.h"
#include "app/sales/invoices/invoice.h"
#include "app/sales/invoices/invoice_summary.h"
#include "app/sales/quotes/quote.h"
#include "app/sales/quotes/quote_summary.h"

#include <QJsonDocument>
#include <QStringList>

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

// A fixed moment in UTC, so expected dates do not depend on the machine's time zone.
const QDateTime kNow(QDate(2030, 3, 15), QTime(10, 0), QTimeZone::utc());

// The clock is global state. Every test here sees kNow as the current time, and the reset
// afterwards keeps the fixed time from leaking into other tests of the same program.
class SalesDocumentRows : public ::testing::Test {
protected:
    void SetUp() override { Clock::setNow([] { return kNow; }); }
    void TearDown() override { Clock::reset(); }
};

// Text that is not valid JSON gives an empty object instead of an error, so a typo in a literal
// shows up as default values in the record.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Sorting lets the expected column lists be written alphabetically, whatever order the row gives
// its keys in.
QStringList sortedKeys(const QJsonObject &row)
{
    QStringList keys = row.keys();
    keys.sort();
    return keys;
}

// The unit and the other fields keep their defaults, as only the numbers affect the totals.
LineItem line(double quantity, double unitPrice, double vatRate)
{
    LineItem item;
    item.id = "line";
    item.quantity = quantity;
    item.unitPrice = unitPrice;
    item.vatRate = vatRate;
    return item;
}

// Every value differs from the default of a new quote where one exists, such as USD against ZAR.
// The stored subtotal of 999 matches no lines used here, which lets the writing test tell a
// computed figure from a copied one.
const char *const kFullQuoteRow = R"({
    "id": "q-1", "company_id": "c-1", "quote_number": "KT-2030-0007", "source_deal_id": "d-1",
    "source_project_id": "p-1", "client_name": "Acme", "client_email": "a@acme.test", "client_phone": "021 555",
    "client_address": "1 Long St", "client_vat_number": "4123", "status": "accepted", "subtotal": 999,
    "notes": "Thanks", "discount_percent": 5, "deposit_percent": 30, "deposit_mode": "amount",
    "deposit_amount": 120.5, "valid_until": "2030-04-30", "currency": "USD",
    "created_at": "2030-03-01T08:15:30.123+00:00", "updated_at": "2030-03-02T00:00:00+00:00"})";

// As with the quote, the stored total of 1150 is not what the line in the writing test adds up to.
const char *const kFullInvoiceRow = R"({
    "id": "i-1", "company_id": "c-1", "invoice_number": "INV-2030-0042", "source_deal_id": "d-1",
    "source_project_id": "p-1", "quote_id": "q-1", "client_name": "Acme", "client_email": "a@acme.test",
    "client_address": "1 Long St", "client_vat_number": "4123", "status": "partly_paid", "total": 1150,
    "notes": "Thanks", "discount_percent": 5, "deposit_percent": 30, "deposit_mode": "amount",
    "deposit_amount": 120.5, "amount_paid": 300.25, "paid_at": "2030-03-10T09:00:00+00:00",
    "payment_method": "card", "due_date": "2030-04-30", "currency": "USD",
    "created_at": "2030-03-01T08:15:30.123+00:00"})";

TEST_F(SalesDocumentRows, AQuoteRowIsReadColumnByColumn)
{
    // The column deposit_amount feeds fixedDepositAmount, the amount entered by hand and not a
    // computed deposit. Times are compared in UTC, since equal moments may be held in different
    // zones, and the milliseconds must survive.
    const Quote q = Quote::fromRow(parse(kFullQuoteRow));
    EXPECT_EQ(q.id, "q-1");
    EXPECT_EQ(q.companyId, "c-1");
    EXPECT_EQ(q.quoteNumber, "KT-2030-0007");
    EXPECT_EQ(q.sourceDealId, "d-1");
    EXPECT_EQ(q.sourceProjectId, "p-1");
    EXPECT_EQ(q.clientName, "Acme");
    EXPECT_EQ(q.clientEmail, "a@acme.test");
    EXPECT_EQ(q.clientPhone, "021 555");
    EXPECT_EQ(q.clientAddress, "1 Long St");
    EXPECT_EQ(q.clientVatNumber, "4123");
    EXPECT_EQ(q.status, QuoteStatus::Accepted);
    EXPECT_EQ(q.notes, "Thanks");
    EXPECT_EQ(q.discountPercent, 5);
    EXPECT_EQ(q.depositPercent, 30);
    EXPECT_EQ(q.depositMode, "amount");
    EXPECT_EQ(q.fixedDepositAmount, 120.5);
    EXPECT_EQ(q.validUntil.date(), QDate(2030, 4, 30));
    EXPECT_EQ(q.currency, "USD");
    EXPECT_EQ(q.createdAt.toUTC(), QDateTime(QDate(2030, 3, 1), QTime(8, 15, 30, 123), QTimeZone::utc()));
    EXPECT_TRUE(q.items.isEmpty()) << "lines live in their own table";
}

TEST_F(SalesDocumentRows, AnInvoiceRowIsReadColumnByColumn)
{
    const Invoice i = Invoice::fromRow(parse(kFullInvoiceRow));
    EXPECT_EQ(i.id, "i-1");
    EXPECT_EQ(i.invoiceNumber, "INV-2030-0042");
    EXPECT_EQ(i.sourceDealId, "d-1");
    EXPECT_EQ(i.sourceProjectId, "p-1");
    EXPECT_EQ(i.quoteId, "q-1");
    EXPECT_EQ(i.clientName, "Acme");
    EXPECT_EQ(i.clientEmail, "a@acme.test");
    EXPECT_EQ(i.clientAddress, "1 Long St");
    EXPECT_EQ(i.clientVatNumber, "4123");
    EXPECT_EQ(i.status, InvoiceStatus::PartlyPaid);
    EXPECT_EQ(i.notes, "Thanks");
    EXPECT_EQ(i.discountPercent, 5);
    EXPECT_EQ(i.depositPercent, 30);
    EXPECT_EQ(i.depositMode, "amount");
    EXPECT_EQ(i.fixedDepositAmount, 120.5);
    EXPECT_EQ(i.amountPaid, 300.25);
    // Stops the test here if the payment time is missing, because the next line reads through the
    // optional.
    ASSERT_TRUE(i.paidAt);
    EXPECT_EQ(i.paidAt->toUTC(), QDateTime(QDate(2030, 3, 10), QTime(9, 0), QTimeZone::utc()));
    EXPECT_EQ(i.paymentMethod, "card");
    EXPECT_EQ(i.dueDate.date(), QDate(2030, 4, 30));
    EXPECT_EQ(i.currency, "USD");
    EXPECT_EQ(i.createdAt.toUTC(), QDateTime(QDate(2030, 3, 1), QTime(8, 15, 30, 123), QTimeZone::utc()));
}

TEST_F(SalesDocumentRows, AbsentAndNullColumnsTakeTheDefaultsOfANewDocument)
{
    // The empty object and the row of nulls must give the same defaults. Both types are read from
    // the same text, so each also meets columns that belong to the other.
    for (const char *json : {"{}", R"({"id": null, "status": null, "notes": null, "client_vat_number": null,
                                      "source_deal_id": null, "quote_id": null, "deposit_mode": null,
                                      "currency": null, "payment_method": null, "paid_at": null,
                                      "created_at": null, "valid_until": null, "due_date": null,
                                      "amount_paid": null, "discount_percent": null})"}) {
        SCOPED_TRACE(json);
        const Quote q = Quote::fromRow(parse(json));
        EXPECT_EQ(q.status, QuoteStatus::Draft);
        EXPECT_EQ(q.createdAt, kNow) << "a row without a time is taken as made now";
        // Thirty days as seconds, counted from the creation time, which is itself the fixed
        // current time here: 15 March 10:00 gives 14 April 10:00.
        EXPECT_EQ(q.validUntil, kNow.addSecs(30 * 24 * 60 * 60));
        EXPECT_EQ(q.depositMode, "percent");
        EXPECT_EQ(q.currency, "ZAR");
        EXPECT_EQ(q.discountPercent, 0);
        EXPECT_FALSE(q.notes);
        EXPECT_FALSE(q.clientVatNumber);
        EXPECT_FALSE(q.sourceDealId);
        EXPECT_TRUE(q.quoteNumber.isEmpty());

        const Invoice i = Invoice::fromRow(parse(json));
        EXPECT_EQ(i.status, InvoiceStatus::Draft);
        EXPECT_EQ(i.dueDate, kNow.addSecs(30 * 24 * 60 * 60));
        EXPECT_EQ(i.paymentMethod, "eft");
        EXPECT_EQ(i.currency, "ZAR");
        EXPECT_EQ(i.amountPaid, 0);
        EXPECT_FALSE(i.paidAt);
        EXPECT_FALSE(i.quoteId);
    }
    // With a creation time in the row, the thirty days start there and not at the current time: 1
    // January leads to 31 January, although the clock stands in March.
    const Quote dated = Quote::fromRow(parse(R"({"created_at": "2030-01-01T00:00:00Z"})"));
    EXPECT_EQ(dated.validUntil.toUTC(), QDateTime(QDate(2030, 1, 31), QTime(0, 0), QTimeZone::utc()))
        << "valid 30 days from its own creation";
    EXPECT_EQ(Quote::fromRow(parse(R"({"notes": ""})")).notes, "") << "an empty text is a value, not none";
}

TEST_F(SalesDocumentRows, AValueOfTheWrongTypeIsRefused)
{
    // Each row holds just one column, so that column is what causes the throw. Null is accepted as
    // missing, but a value of another type is never converted, not even the text "5" to a number.
    for (const char *json : {R"({"client_name": 5})", R"({"discount_percent": "5"})", R"({"status": true})",
                             R"({"notes": 1})", R"({"quote_number": []})"})
        EXPECT_THROW(Quote::fromRow(parse(json)), JsonTypeError) << json;
    for (const char *json : {R"({"amount_paid": "10"})", R"({"quote_id": 7})", R"({"payment_method": {}})"})
        EXPECT_THROW(Invoice::fromRow(parse(json)), JsonTypeError) << json;
}

TEST_F(SalesDocumentRows, AQuoteWritesItsColumnsWithTheTotalsOfItsLines)
{
    Quote q = Quote::fromRow(parse(kFullQuoteRow));
    // Reading a row leaves the lines empty, so they are set by hand. The subtotal is 2 times 100
    // plus 50, so 250. The 5 percent discount leaves 237.5, and VAT is 15 percent of the
    // discounted 190, so 28.5 and a total of 266.
    q.items = {line(2, 100, 0.15), line(1, 50, 0)};
    // In percent mode the deposit due would be 30 percent of 266, so 79.8. The row must still
    // carry the entered 120.5, which the reread below confirms.
    q.depositMode = "percent";
    const QJsonObject row = q.toRow("owner-company");

    // The full list of columns also fixes what is left out: the creation and update times are not
    // written.
    EXPECT_EQ(sortedKeys(row),
              (QStringList{"client_address", "client_email", "client_name", "client_phone", "client_vat_number",
                           "company_id", "currency", "deposit_amount", "deposit_mode", "deposit_percent",
                           "discount_percent", "id", "notes", "quote_number", "source_deal_id", "source_project_id",
                           "status", "subtotal", "total", "valid_until", "vat_amount"}));
    EXPECT_EQ(row.value("company_id").toString(), "owner-company") << "the owner's company, not the record's";
    EXPECT_EQ(row.value("status").toString(), "accepted");
    EXPECT_EQ(row.value("valid_until").toString(), "2030-04-30");
    EXPECT_EQ(row.value("subtotal").toDouble(), 250);
    EXPECT_EQ(row.value("vat_amount").toDouble(), q.totalVat());
    EXPECT_EQ(row.value("total").toDouble(), q.totalExclVat() + q.totalVat());
    EXPECT_NE(row.value("vat_amount").toDouble(), 0) << "the lines, not the stored figures, decide";

    // Reading the written row back checks that both directions use the same column names and
    // formats.
    const Quote reread = Quote::fromRow(row);
    EXPECT_EQ(reread.sourceDealId, q.sourceDealId);
    EXPECT_EQ(reread.clientVatNumber, q.clientVatNumber);
    EXPECT_EQ(reread.clientPhone, q.clientPhone);
    EXPECT_EQ(reread.notes, q.notes);
    EXPECT_EQ(reread.fixedDepositAmount, q.fixedDepositAmount);
    EXPECT_EQ(reread.status, q.status);

    // Without sources they are left out, so stored ones stay; a missing VAT number or note is cleared.
    Quote bare = q;
    bare.sourceDealId.reset();
    bare.sourceProjectId.reset();
    bare.clientVatNumber.reset();
    bare.notes.reset();
    const QJsonObject bareRow = bare.toRow("c");
    EXPECT_FALSE(bareRow.contains("source_deal_id"));
    EXPECT_FALSE(bareRow.contains("source_project_id"));
    EXPECT_TRUE(bareRow.value("client_vat_number").isNull());
    EXPECT_TRUE(bareRow.value("notes").isNull());
}

TEST_F(SalesDocumentRows, AnInvoiceWritesItsColumnsAndKeepsAStoredPaymentMoment)
{
    Invoice i = Invoice::fromRow(parse(kFullInvoiceRow));
    // A line of 1000 less 5 percent is 950, and with 142.5 VAT the total is 1092.5, not the 1150
    // of the row that was read.
    i.items = {line(1, 1000, 0.15)};
    const QJsonObject row = i.toRow("owner-company");

    // Unlike a quote, an invoice has no client phone but carries the payment columns and the quote
    // it came from. The creation time is again not written.
    EXPECT_EQ(sortedKeys(row),
              (QStringList{"amount_paid", "client_address", "client_email", "client_name", "client_vat_number",
                           "company_id", "currency", "deposit_amount", "deposit_mode", "deposit_percent",
                           "discount_percent", "due_date", "id", "invoice_number", "notes", "paid_at",
                           "payment_method", "quote_id", "source_deal_id", "source_project_id", "status",
                           "subtotal", "total", "vat_amount"}));
    EXPECT_EQ(row.value("company_id").toString(), "owner-company");
    // Writing does not work the status out again from the amount paid.
    EXPECT_EQ(row.value("status").toString(), "partly_paid") << "written as it is";
    EXPECT_EQ(row.value("due_date").toString(), "2030-04-30");
    EXPECT_EQ(row.value("total").toDouble(), i.totalInclVat());
    EXPECT_EQ(row.value("amount_paid").toDouble(), 300.25);
    EXPECT_EQ(row.value("paid_at").toString(), "2030-03-10T09:00:00.000") << "the moment's own time, no zone";

    const Invoice reread = Invoice::fromRow(row);
    EXPECT_EQ(reread.quoteId, "q-1");
    EXPECT_EQ(reread.paymentMethod, "card");
    EXPECT_EQ(reread.amountPaid, 300.25);

    // The two missing values are treated differently: the payment time is left out of the row,
    // while the quote link is written as null.
    Invoice unpaid = i;
    unpaid.paidAt.reset();
    unpaid.quoteId.reset();
    const QJsonObject unpaidRow = unpaid.toRow("c");
    EXPECT_FALSE(unpaidRow.contains("paid_at")) << "a stored payment moment stays";
    EXPECT_TRUE(unpaidRow.value("quote_id").isNull()) << "a missing quote is cleared";
}

TEST_F(SalesDocumentRows, SummariesCarryWhatTheListsShow)
{
    // A summary is read from a plain row of its table, without lines, so it can show only stored
    // columns and what follows from them.
    const QuoteSummary quote = QuoteSummary::fromRow(parse(kFullQuoteRow));
    EXPECT_EQ(quote.id, "q-1");
    EXPECT_EQ(quote.quoteNumber, "KT-2030-0007");
    EXPECT_EQ(quote.clientName, "Acme");
    EXPECT_EQ(quote.status, QuoteStatus::Accepted);
    EXPECT_TRUE(quote.createdAt);
    // Where a full quote without a time takes the current one, a summary keeps the gap, and
    // unreadable text does not throw.
    EXPECT_FALSE(QuoteSummary::fromRow(parse(R"({"created_at": "soon"})")).createdAt)
        << "a row without a readable time stays without one";

    // Stored "sent" with a part payment: the stored status stays, the shown one follows the payment.
    const InvoiceSummary invoice = InvoiceSummary::fromRow(parse(R"({
        "id": "i-1", "invoice_number": "INV-1", "client_name": "Acme", "status": "sent", "total": 1150,
        "amount_paid": 500, "payment_method": "eft", "deposit_percent": 30, "deposit_amount": 100,
        "created_at": "2030-03-01T00:00:00Z", "due_date": "2030-03-31"})"));
    // 500 of 1150 is paid, so the shown status is partly paid and the revenue is 500, while the
    // record keeps the stored status unchanged.
    EXPECT_EQ(invoice.status, InvoiceStatus::Sent);
    EXPECT_EQ(invoice.payment.status(), "partly_paid");
    EXPECT_EQ(invoice.payment.total(), 1150);
    EXPECT_EQ(invoice.payment.recognizedRevenue(), 500);
    EXPECT_EQ(invoice.dueDate->date(), QDate(2030, 3, 31));
    // The row has no deposit mode, so percent is assumed. The fixed amount is still carried along,
    // even though that mode does not use it.
    EXPECT_EQ(invoice.depositMode, "percent");
    EXPECT_EQ(invoice.depositPercent, 30);
    EXPECT_EQ(invoice.fixedDepositAmount, 100);

    // Here an empty row stays empty: no status text and no payment method, where a full invoice
    // would fall back to draft and "eft".
    const InvoiceSummary bare = InvoiceSummary::fromRow({});
    EXPECT_EQ(bare.payment.status(), "") << "a row without a status shows none";
    EXPECT_EQ(bare.paymentMethod, "");
    EXPECT_FALSE(bare.createdAt);
}

} // namespace
