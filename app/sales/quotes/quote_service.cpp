/*
 * Stores, reads and numbers quotes, and builds quotes, lines and invoices in memory. Reads go to
 * SalesDocumentReads with the table names in kTables; save() hands the quote and its lines to
 * DocumentSaver as one write, while status changes and deletes go straight to the client. Each of
 * these writes pings the dashboard once it has gone through. createBlankQuote(), addLineItem() and
 * convertToInvoice() store nothing, so their results last only if the caller saves them.
 */
#include "app/sales/quotes/quote_service.h"

#include "app/core/clock.h"
#include "app/core/company_table.h"
#include "app/core/dashboard_refresh.h"
#include "app/core/json_rows.h"
#include "app/core/local_timestamp.h"
#include "app/core/supabase_service.h"
#include "app/sales/document_numbering.h"
#include "app/sales/document_saver.h"
#include "app/sales/sales_document_reads.h"
#include "platform/supabase/supabase_client.h"

#include <QUuid>

namespace kestrel {

const QString QuoteService::kDefaultQuotePrefix = QStringLiteral("KT-");

namespace {

const QString kTable = QStringLiteral("quotes");
const QString kItemsTable = QStringLiteral("quote_items");
// Built from the two constants above, which must stay ahead of it: constants of one file are
// initialised in the order they are written.
const SalesDocumentTables kTables{kTable, kItemsTable, QStringLiteral("quote_id")};
const QString kNumberColumn = QStringLiteral("quote_number");

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

QCoro::Task<QList<QuoteSummary>> QuoteService::getAll()
{
    // Passes the reader's task on without being a coroutine itself; kTables lasts as long as the
    // program, so the task may refer to it.
    return SalesDocumentReads::newestFirst<QuoteSummary>(kTables);
}

QCoro::Task<std::optional<Quote>> QuoteService::getById(QString quoteId)
{
    return SalesDocumentReads::withItems<Quote>(kTables, std::move(quoteId));
}

QCoro::Task<QList<LineItem>> QuoteService::getItems(QString quoteId)
{
    return SalesDocumentReads::items(kTables, std::move(quoteId));
}

QCoro::Task<QString> QuoteService::save(Quote quote)
{
    const std::optional<QString> companyId = co_await SupabaseService::getCompanyId();
    // Without a company nothing is written, and the empty string tells the caller so.
    if (!companyId)
        co_return QString();
    // Has to happen before toRow() copies the number into the row. A number of spaces only counts
    // as missing. The quote is a by-value parameter, so the caller's object keeps its blank
    // number.
    if (quote.quoteNumber.trimmed().isEmpty())
        quote.quoteNumber = co_await nextQuoteNumber();
    DocumentWrite write;
    write.procedure = QStringLiteral("save_quote");
    write.documentParam = QStringLiteral("p_quote");
    write.table = kTable;
    write.numberColumn = kNumberColumn;
    write.companyId = *companyId;
    write.row = quote.toRow(*companyId);
    for (const LineItem &item : quote.items)
        write.items.append(item.toRow());
    const QString stored = co_await DocumentSaver::save(write);
    // A save that throws never gets here, so the dashboard is not told of it.
    DashboardRefresh::ping(QStringLiteral("quote_saved"));
    co_return stored;
}

QCoro::Task<> QuoteService::updateStatus(QString quoteId, QuoteStatus status)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    // Only these two columns are sent; the rest of the row keeps its values.
    const QJsonObject changes{{QStringLiteral("status"), QuoteStatuses::wireText(status)},
                              {QStringLiteral("updated_at"), LocalTimestamp::now()}};
    co_await client->from(kTable).update(changes).eq(QStringLiteral("id"), quoteId).execute();
    DashboardRefresh::ping(QStringLiteral("quote_status_updated"));
}

QCoro::Task<> QuoteService::delete_(QString quoteId)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    co_await client->from(kTable).delete_().eq(QStringLiteral("id"), quoteId).execute();
    DashboardRefresh::ping(QStringLiteral("quote_deleted"));
}

QCoro::Task<QString> QuoteService::nextQuoteNumber(QString prefix)
{
    co_return co_await DocumentNumbering::next(kTable, kNumberColumn, prefix);
}

Quote QuoteService::createBlankQuote(const QString &companyId)
{
    Quote quote;
    // The id is made here, so the quote has one before it is stored; the number stays empty until
    // save() fetches one.
    quote.id = newId();
    quote.companyId = companyId;
    quote.createdAt = Clock::now();
    quote.validUntil = quote.createdAt.addSecs(Quote::kDefaultTermSeconds);
    quote.status = QuoteStatus::Draft;
    quote.depositMode = QStringLiteral("percent");
    quote.currency = QStringLiteral("ZAR");
    return quote;
}

void QuoteService::addLineItem(Quote &quote, const QString &description, double unitPrice)
{
    LineItem item;
    item.id = newId();
    item.description = description;
    item.quantity = 1;
    item.unitPrice = unitPrice;
    // The same rate and unit a new Product starts with.
    item.vatRate = 0.15;
    item.unit = QStringLiteral("each");
    quote.items.append(item);
}

Invoice QuoteService::convertToInvoice(const Quote &quote, bool depositReceived)
{
    Invoice invoice;
    invoice.id = newId();
    invoice.sourceDealId = quote.sourceDealId;
    invoice.sourceProjectId = quote.sourceProjectId;
    invoice.quoteId = quote.id;
    invoice.clientName = quote.clientName;
    invoice.clientEmail = quote.clientEmail;
    invoice.clientAddress = quote.clientAddress;
    invoice.clientVatNumber = quote.clientVatNumber;
    // Copied by value so that each invoice line gets an id of its own and the quote's lines keep
    // theirs.
    for (LineItem item : quote.items) {
        item.id = newId();
        invoice.items.append(item);
    }
    invoice.createdAt = Clock::now();
    invoice.dueDate = invoice.createdAt.addSecs(Invoice::kDefaultTermSeconds);
    // Goes together with amountPaid below: with a deposit of 300 received, the invoice is
    // PartlyPaid with 300 paid; without it, a Draft with 0.
    invoice.status = depositReceived ? InvoiceStatus::PartlyPaid : InvoiceStatus::Draft;
    invoice.notes = quote.notes;
    invoice.discountPercent = quote.discountPercent;
    invoice.depositPercent = quote.depositPercent;
    invoice.depositMode = quote.depositMode;
    invoice.fixedDepositAmount = quote.fixedDepositAmount;
    invoice.amountPaid = depositReceived ? quote.depositAmount() : 0;
    invoice.paymentMethod = QStringLiteral("eft");
    invoice.currency = QStringLiteral("ZAR");
    return invoice;
}

} // namespace kestrel
