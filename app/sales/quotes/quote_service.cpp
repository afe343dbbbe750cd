#include "app/sales/quotes/quote_service.h"

#include "app/core/clock.h"
#include "app/core/dashboard_refresh.h"
#include "app/core/company_table.h"
#include "app/sales/document_numbering.h"
#include "app/sales/document_saver.h"
#include "app/core/supabase_service.h"
#include "app/core/document_dates.h"
#include "app/core/json_field_reader.h"
#include "app/core/json_rows.h"
#include "app/core/local_timestamp.h"
#include "platform/supabase/supabase_client.h"

#include <QUuid>

namespace kestrel {

const QString QuoteService::kDefaultQuotePrefix = QStringLiteral("KT-");
const QString QuoteService::kDefaultInvoicePrefix = QStringLiteral("INV-");

namespace {

const QString kTable = QStringLiteral("quotes");
const QString kItemsTable = QStringLiteral("quote_items");
const QString kNumberColumn = QStringLiteral("quote_number");
constexpr qint64 kThirtyDays = 30 * 24 * 60 * 60;

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

std::optional<QString> optionalText(const JsonFieldReader &reader, const QString &key)
{
    if (reader.isNull(key))
        return std::nullopt;
    return reader.text(key);
}

QJsonValue textOrNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

Quote QuoteService::fromRows(const QJsonObject &row, const QList<QJsonObject> &itemRows)
{
    const JsonFieldReader reader(row);
    Quote quote;
    quote.id = reader.text(QStringLiteral("id"));
    quote.quoteNumber = reader.text(kNumberColumn);
    quote.companyId = reader.text(QStringLiteral("company_id"));
    quote.sourceDealId = optionalText(reader, QStringLiteral("source_deal_id"));
    quote.sourceProjectId = optionalText(reader, QStringLiteral("source_project_id"));
    quote.clientName = reader.text(QStringLiteral("client_name"));
    quote.clientEmail = reader.text(QStringLiteral("client_email"));
    quote.clientPhone = reader.text(QStringLiteral("client_phone"));
    quote.clientAddress = reader.text(QStringLiteral("client_address"));
    for (const QJsonObject &itemRow : itemRows)
        quote.items.append(LineItem::fromRow(itemRow));
    // "Now" only for a row without a time: asking the clock for every row of a long list costs.
    const std::optional<QDateTime> createdAt = DocumentDates::parse(row.value(QStringLiteral("created_at")));
    quote.createdAt = createdAt ? *createdAt : Clock::now();
    quote.validUntil =
        DocumentDates::parse(row.value(QStringLiteral("valid_until"))).value_or(quote.createdAt.addSecs(kThirtyDays));
    quote.status = reader.text(QStringLiteral("status"), QStringLiteral("draft"));
    quote.notes = optionalText(reader, QStringLiteral("notes"));
    quote.discountPercent = reader.real(QStringLiteral("discount_percent"), 0);
    quote.depositPercent = reader.real(QStringLiteral("deposit_percent"), 0);
    quote.depositMode = reader.text(QStringLiteral("deposit_mode"), QStringLiteral("percent"));
    quote.fixedDepositAmount = reader.real(QStringLiteral("deposit_amount"), 0);
    quote.clientVatNumber = optionalText(reader, QStringLiteral("client_vat_number"));
    quote.currency = reader.text(QStringLiteral("currency"), QStringLiteral("ZAR"));
    return quote;
}

QJsonObject QuoteService::toRow(const Quote &quote, const QString &companyId)
{
    const DocumentTotals totals = quote.totals();
    QJsonObject row{
        {QStringLiteral("id"), quote.id},
        {QStringLiteral("company_id"), companyId},
        {kNumberColumn, quote.quoteNumber},
        {QStringLiteral("client_name"), quote.clientName},
        {QStringLiteral("client_email"), quote.clientEmail},
        {QStringLiteral("client_phone"), quote.clientPhone},
        {QStringLiteral("client_address"), quote.clientAddress},
        {QStringLiteral("client_vat_number"), textOrNull(quote.clientVatNumber)},
        {QStringLiteral("status"), quote.status},
        {QStringLiteral("subtotal"), totals.subtotal},
        {QStringLiteral("vat_amount"), totals.totalVat},
        {QStringLiteral("total"), totals.totalExclVat + totals.totalVat},
        {QStringLiteral("notes"), textOrNull(quote.notes)},
        {QStringLiteral("discount_percent"), quote.discountPercent},
        {QStringLiteral("deposit_percent"), quote.depositPercent},
        {QStringLiteral("deposit_mode"), quote.depositMode},
        {QStringLiteral("deposit_amount"), quote.fixedDepositAmount},
        {QStringLiteral("valid_until"), DocumentDates::datePart(quote.validUntil)},
        {QStringLiteral("currency"), quote.currency},
    };
    // Absent, not null: a stored source stays.
    if (quote.sourceDealId)
        row.insert(QStringLiteral("source_deal_id"), *quote.sourceDealId);
    if (quote.sourceProjectId)
        row.insert(QStringLiteral("source_project_id"), *quote.sourceProjectId);
    return row;
}

QCoro::Task<QList<QJsonObject>> QuoteService::getAll()
{
    const CompanyTable::Shape newestFirst = [](supabase::PostgrestFilterBuilder &query) {
        query.order(QStringLiteral("created_at"), false);
    };
    const QJsonArray rows = co_await CompanyTable::companyRows(kTable, newestFirst);
    co_return JsonRows::objects(rows);
}

QCoro::Task<std::optional<QJsonObject>> QuoteService::getById(QString quoteId)
{
    co_return co_await CompanyTable::rowById(kTable, quoteId);
}

QCoro::Task<QList<QJsonObject>> QuoteService::getItems(QString quoteId)
{
    const QString parentColumn = QStringLiteral("quote_id");
    const QJsonArray rows = co_await CompanyTable::childRows(kItemsTable, parentColumn, quoteId);
    co_return JsonRows::objects(rows);
}

QCoro::Task<std::optional<Quote>> QuoteService::getModelById(QString quoteId)
{
    const std::optional<QJsonObject> row = co_await getById(quoteId);
    if (!row)
        co_return std::nullopt;
    co_return fromRows(*row, co_await getItems(quoteId));
}

QCoro::Task<QString> QuoteService::save(Quote quote)
{
    const std::optional<QString> companyId = co_await SupabaseService::getCompanyId();
    if (!companyId)
        co_return QString();
    if (quote.quoteNumber.trimmed().isEmpty())
        quote.quoteNumber = co_await nextQuoteNumber();
    DocumentWrite write;
    write.procedure = QStringLiteral("save_quote");
    write.documentParam = QStringLiteral("p_quote");
    write.table = kTable;
    write.numberColumn = kNumberColumn;
    write.companyId = *companyId;
    write.row = toRow(quote, *companyId);
    for (const LineItem &item : quote.items)
        write.items.append(item.toRow());
    const QString stored = co_await DocumentSaver::save(write);
    DashboardRefresh::ping(QStringLiteral("quote_saved"));
    co_return stored;
}

QCoro::Task<> QuoteService::updateStatus(QString quoteId, QString status)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const QJsonObject changes{{QStringLiteral("status"), status}, {QStringLiteral("updated_at"), LocalTimestamp::now()}};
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

QCoro::Task<QString> QuoteService::nextInvoiceNumber(QString prefix)
{
    co_return co_await DocumentNumbering::next(QStringLiteral("invoices"), QStringLiteral("invoice_number"), prefix);
}

Quote QuoteService::createBlankQuote(const QString &companyId)
{
    Quote quote;
    quote.id = newId();
    quote.companyId = companyId;
    quote.createdAt = Clock::now();
    quote.validUntil = quote.createdAt.addSecs(kThirtyDays);
    quote.status = QStringLiteral("draft");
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
    for (LineItem item : quote.items) {
        item.id = newId();
        invoice.items.append(item);
    }
    invoice.createdAt = Clock::now();
    invoice.dueDate = invoice.createdAt.addSecs(kThirtyDays);
    invoice.status = depositReceived ? QStringLiteral("partly_paid") : QStringLiteral("draft");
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
