#include "app/sales/invoices/invoice_service.h"

#include "app/core/app_exception.h"
#include "app/core/clock.h"
#include "app/core/dashboard_refresh.h"
#include "app/sales/invoice_payment_state.h"
#include "app/core/company_table.h"
#include "app/sales/document_saver.h"
#include "app/sales/legacy_schema_errors.h"
#include "app/sales/quotes/quote_service.h"
#include "app/core/supabase_service.h"
#include "app/core/document_dates.h"
#include "app/core/json_field_reader.h"
#include "app/core/json_rows.h"
#include "app/core/local_timestamp.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_exceptions.h"

#include <cmath>
#include <exception>

namespace kestrel {

const QString InvoiceService::kNoItemsMessage =
    QStringLiteral("Invoice must contain at least one product or line item before saving.");
const QString InvoiceService::kNegativePaymentMessage = QStringLiteral("A payment amount cannot be negative.");

namespace {

const QString kTable = QStringLiteral("invoices");
const QString kItemsTable = QStringLiteral("invoice_items");
const QString kNumberColumn = QStringLiteral("invoice_number");
const QString kStatus = QStringLiteral("status");
constexpr qint64 kThirtyDays = 30 * 24 * 60 * 60;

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

// The exact text of a stored double, so the backend compares the very same value.
QString exactNumber(double value)
{
    return QString::number(value, 'g', 17);
}

} // namespace

Invoice InvoiceService::fromRows(const QJsonObject &row, const QList<QJsonObject> &itemRows)
{
    const JsonFieldReader reader(row);
    Invoice invoice;
    invoice.id = reader.text(QStringLiteral("id"));
    invoice.invoiceNumber = reader.text(kNumberColumn);
    invoice.sourceDealId = optionalText(reader, QStringLiteral("source_deal_id"));
    invoice.sourceProjectId = optionalText(reader, QStringLiteral("source_project_id"));
    invoice.quoteId = optionalText(reader, QStringLiteral("quote_id"));
    invoice.clientName = reader.text(QStringLiteral("client_name"));
    invoice.clientEmail = reader.text(QStringLiteral("client_email"));
    invoice.clientAddress = reader.text(QStringLiteral("client_address"));
    invoice.clientVatNumber = optionalText(reader, QStringLiteral("client_vat_number"));
    for (const QJsonObject &itemRow : itemRows)
        invoice.items.append(LineItem::fromRow(itemRow));
    // "Now" only for a row without a time: asking the clock for every row of a long list costs.
    const std::optional<QDateTime> createdAt = DocumentDates::parse(row.value(QStringLiteral("created_at")));
    invoice.createdAt = createdAt ? *createdAt : Clock::now();
    invoice.dueDate =
        DocumentDates::parse(row.value(QStringLiteral("due_date"))).value_or(invoice.createdAt.addSecs(kThirtyDays));
    invoice.status = reader.text(kStatus, QStringLiteral("draft"));
    invoice.notes = optionalText(reader, QStringLiteral("notes"));
    invoice.discountPercent = reader.real(QStringLiteral("discount_percent"), 0);
    invoice.depositPercent = reader.real(QStringLiteral("deposit_percent"), 0);
    invoice.depositMode = reader.text(QStringLiteral("deposit_mode"), QStringLiteral("percent"));
    invoice.fixedDepositAmount = reader.real(QStringLiteral("deposit_amount"), 0);
    invoice.amountPaid = reader.real(QStringLiteral("amount_paid"), 0);
    invoice.paidAt = DocumentDates::parse(row.value(QStringLiteral("paid_at")));
    invoice.paymentMethod = reader.text(QStringLiteral("payment_method"), QStringLiteral("eft"));
    invoice.currency = reader.text(QStringLiteral("currency"), QStringLiteral("ZAR"));
    return invoice;
}

QJsonObject InvoiceService::toRow(const Invoice &invoice, const QString &companyId)
{
    const DocumentTotals totals = invoice.totals();
    const double total = totals.totalExclVat + totals.totalVat;
    QJsonObject row{
        {QStringLiteral("id"), invoice.id},
        {QStringLiteral("company_id"), companyId},
        {kNumberColumn, invoice.invoiceNumber},
        {QStringLiteral("client_name"), invoice.clientName},
        {QStringLiteral("client_email"), invoice.clientEmail},
        {QStringLiteral("client_address"), invoice.clientAddress},
        {QStringLiteral("client_vat_number"), textOrNull(invoice.clientVatNumber)},
        {QStringLiteral("quote_id"), textOrNull(invoice.quoteId)},
        {kStatus, InvoicePaymentState::storedStatusFor(invoice.dueDate, invoice.status, invoice.amountPaid, total,
                                                       Clock::now())},
        {QStringLiteral("subtotal"), totals.subtotal},
        {QStringLiteral("vat_amount"), totals.totalVat},
        {QStringLiteral("total"), totals.totalInclVat},
        {QStringLiteral("notes"), textOrNull(invoice.notes)},
        {QStringLiteral("discount_percent"), invoice.discountPercent},
        {QStringLiteral("deposit_percent"), invoice.depositPercent},
        {QStringLiteral("deposit_mode"), invoice.depositMode},
        {QStringLiteral("deposit_amount"), invoice.fixedDepositAmount},
        {QStringLiteral("amount_paid"), invoice.amountPaid},
        {QStringLiteral("payment_method"), invoice.paymentMethod},
        {QStringLiteral("due_date"), DocumentDates::datePart(invoice.dueDate)},
        {QStringLiteral("currency"), invoice.currency},
    };
    // Absent, not null: a stored source or payment moment stays.
    if (invoice.sourceDealId)
        row.insert(QStringLiteral("source_deal_id"), *invoice.sourceDealId);
    if (invoice.sourceProjectId)
        row.insert(QStringLiteral("source_project_id"), *invoice.sourceProjectId);
    if (invoice.paidAt)
        row.insert(QStringLiteral("paid_at"), LocalTimestamp::format(*invoice.paidAt));
    return row;
}

QCoro::Task<QList<QJsonObject>> InvoiceService::getAll()
{
    const CompanyTable::Shape newestFirst = [](supabase::PostgrestFilterBuilder &query) {
        query.order(QStringLiteral("created_at"), false);
    };
    const QJsonArray rows = co_await CompanyTable::companyRows(kTable, newestFirst);
    co_return JsonRows::objects(rows);
}

QCoro::Task<std::optional<QJsonObject>> InvoiceService::getById(QString invoiceId)
{
    co_return co_await CompanyTable::rowById(kTable, invoiceId);
}

QCoro::Task<QList<QJsonObject>> InvoiceService::getItems(QString invoiceId)
{
    const QString parentColumn = QStringLiteral("invoice_id");
    const QJsonArray rows = co_await CompanyTable::childRows(kItemsTable, parentColumn, invoiceId);
    co_return JsonRows::objects(rows);
}

QCoro::Task<std::optional<Invoice>> InvoiceService::getModelById(QString invoiceId)
{
    const std::optional<QJsonObject> row = co_await getById(invoiceId);
    if (!row)
        co_return std::nullopt;
    co_return fromRows(*row, co_await getItems(invoiceId));
}

QCoro::Task<QString> InvoiceService::save(Invoice invoice)
{
    if (invoice.items.isEmpty())
        throw AppException(kNoItemsMessage);
    const std::optional<QString> companyId = co_await SupabaseService::getCompanyId();
    if (!companyId)
        co_return QString();
    if (invoice.invoiceNumber.trimmed().isEmpty())
        invoice.invoiceNumber = co_await QuoteService::nextInvoiceNumber();
    DocumentWrite write;
    write.procedure = QStringLiteral("save_invoice");
    write.documentParam = QStringLiteral("p_invoice");
    write.table = kTable;
    write.numberColumn = kNumberColumn;
    write.companyId = *companyId;
    write.row = toRow(invoice, *companyId);
    for (const LineItem &item : invoice.items)
        write.items.append(item.toRow());
    const QString stored = co_await DocumentSaver::save(write);
    DashboardRefresh::ping(QStringLiteral("invoice_saved"));
    co_return stored;
}

QCoro::Task<> InvoiceService::updateInvoiceRow(QString invoiceId, QJsonObject changes,
                                               std::optional<double> expectedPaid)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    for (bool retried = false;; retried = true) {
        std::exception_ptr error;
        QString failure;
        try {
            auto update = client->from(kTable).update(changes).eq(QStringLiteral("id"), invoiceId);
            if (expectedPaid)
                update.eq(QStringLiteral("amount_paid"), exactNumber(*expectedPaid));
            co_await update.execute();
        } catch (const supabase::PostgrestException &answer) {
            error = std::current_exception();
            failure = answer.toString();
        }
        if (!error)
            co_return;
        if (retried || changes.value(kStatus).toString() != QLatin1String("partly_paid") ||
            !LegacySchemaErrors::isLegacyPartialPaymentConstraint(failure))
            std::rethrow_exception(error);
        changes.insert(kStatus, QStringLiteral("sent"));
    }
}

QCoro::Task<> InvoiceService::updateStatus(QString invoiceId, QString status)
{
    const QJsonObject changes{{kStatus, status}, {QStringLiteral("updated_at"), LocalTimestamp::now()}};
    co_await updateInvoiceRow(invoiceId, changes, std::nullopt);
    DashboardRefresh::ping(QStringLiteral("invoice_status_updated"));
}

QCoro::Task<std::optional<QJsonObject>> InvoiceService::recordPayment(QString invoiceId, QString paymentMethod,
                                                                      double amount)
{
    if (amount < 0 || std::isnan(amount))
        throw AppException(kNegativePaymentMessage);
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const QString now = LocalTimestamp::now();
    const supabase::RpcParams params{{QStringLiteral("p_invoice_id"), invoiceId},
                                     {QStringLiteral("p_amount"), amount},
                                     {QStringLiteral("p_payment_method"), paymentMethod},
                                     {QStringLiteral("p_paid_at"), now}};
    const QJsonArray rows = (co_await client->rpc(QStringLiteral("record_invoice_payment"), params).execute()).rows();
    if (rows.isEmpty())
        co_return std::nullopt;
    const QJsonObject paid = rows.first().toObject();

    const JsonFieldReader reader(paid);
    const double amountPaid = reader.real(QStringLiteral("amount_paid"), 0);
    const QString status = InvoicePaymentState::storedStatusFor(
        DocumentDates::parse(paid.value(QStringLiteral("due_date"))), reader.text(kStatus, QStringLiteral("sent")),
        amountPaid, reader.real(QStringLiteral("total"), 0), Clock::now());
    // Only while no later payment has changed the amount: that payment stores its own status.
    const QJsonObject changes{{kStatus, status}, {QStringLiteral("updated_at"), now}};
    co_await updateInvoiceRow(invoiceId, changes, amountPaid);
    DashboardRefresh::ping(QStringLiteral("invoice_payment_recorded"));
    co_return co_await getById(invoiceId);
}

QCoro::Task<> InvoiceService::delete_(QString invoiceId)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    co_await client->from(kTable).delete_().eq(QStringLiteral("id"), invoiceId).execute();
    DashboardRefresh::ping(QStringLiteral("invoice_deleted"));
}

} // namespace kestrel
