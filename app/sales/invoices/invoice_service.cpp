/*
 * Reads, saves, pays and deletes invoices through the Supabase backend. save and saveConverted
 * share store, which settles number and status and hands the row and its lines to DocumentSaver as
 * one write. updateStatus and recordPayment share updateInvoiceRow, which can fall back to another
 * status when an older schema refuses "partly_paid". The dashboard ping comes after the backend
 * writes, so an exception from them skips it.
 */
#include "app/sales/invoices/invoice_service.h"

#include "app/core/app_exception.h"
#include "app/core/clock.h"
#include "app/core/company_table.h"
#include "app/core/dashboard_refresh.h"
#include "app/core/document_dates.h"
#include "app/core/json_field_reader.h"
#include "app/core/json_rows.h"
#include "app/core/local_timestamp.h"
#include "app/core/supabase_service.h"
#include "app/sales/document_numbering.h"
#include "app/sales/document_saver.h"
#include "app/sales/invoice_payment_state.h"
#include "app/sales/legacy_schema_errors.h"
#include "app/sales/sales_document_reads.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_exceptions.h"

#include <cmath>
#include <exception>

namespace kestrel {

const QString InvoiceService::kDefaultInvoicePrefix = QStringLiteral("INV-");
const QString InvoiceService::kNoItemsMessage =
    QStringLiteral("Invoice must contain at least one product or line item before saving.");
const QString InvoiceService::kNegativePaymentMessage = QStringLiteral("A payment amount cannot be negative.");

namespace {

const QString kTable = QStringLiteral("invoices");
const QString kItemsTable = QStringLiteral("invoice_items");
// Copies the two names above during static initialisation, which runs from top to bottom within a
// file, so it has to stay below them.
const SalesDocumentTables kTables{kTable, kItemsTable, QStringLiteral("invoice_id")};
const QString kNumberColumn = QStringLiteral("invoice_number");
const QString kStatus = QStringLiteral("status");

// The exact text of a stored double, so the backend compares the very same value.
QString exactNumber(double value)
{
    // 17 significant digits bring every finite double back exactly. The default of 6 would turn
    // 12345.67 into "12345.7", and an equality filter on it would miss the row.
    return QString::number(value, 'g', 17);
}

} // namespace

QCoro::Task<QList<InvoiceSummary>> InvoiceService::getAll()
{
    return SalesDocumentReads::newestFirst<InvoiceSummary>(kTables);
}

QCoro::Task<std::optional<Invoice>> InvoiceService::getById(QString invoiceId)
{
    return SalesDocumentReads::withItems<Invoice>(kTables, std::move(invoiceId));
}

QCoro::Task<QList<LineItem>> InvoiceService::getItems(QString invoiceId)
{
    return SalesDocumentReads::items(kTables, std::move(invoiceId));
}

QCoro::Task<QString> InvoiceService::save(Invoice invoice)
{
    co_return co_await store(std::move(invoice), QString());
}

QCoro::Task<QString> InvoiceService::saveConverted(QString quoteId, Invoice invoice)
{
    co_return co_await store(std::move(invoice), std::move(quoteId));
}

// An empty quoteId means a plain save; otherwise it selects the conversion procedure and is sent
// along. The lines are checked before any request, and a number is looked up only once a company
// is known.
QCoro::Task<QString> InvoiceService::store(Invoice invoice, QString quoteId)
{
    if (invoice.items.isEmpty())
        throw AppException(kNoItemsMessage);
    const std::optional<QString> companyId = co_await SupabaseService::getCompanyId();
    if (!companyId)
        co_return QString();
    // A number of blanks alone counts as missing; any other is kept as it is, without trimming.
    if (invoice.invoiceNumber.trimmed().isEmpty())
        invoice.invoiceNumber = co_await nextInvoiceNumber();
    // Has to run before toRow, which writes the status as it finds it. A Draft with 500 paid of
    // 500 is stored as Paid.
    invoice.status = InvoicePaymentState::storedStatusFor(invoice.dueDate, invoice.status, invoice.amountPaid,
                                                          invoice.totalInclVat(), Clock::now());
    DocumentWrite write;
    write.procedure = quoteId.isEmpty() ? QStringLiteral("save_invoice") : QStringLiteral("convert_quote_to_invoice");
    write.documentParam = QStringLiteral("p_invoice");
    if (!quoteId.isEmpty())
        write.extraParams.insert(QStringLiteral("p_quote_id"), quoteId);
    write.table = kTable;
    write.numberColumn = kNumberColumn;
    write.companyId = *companyId;
    write.row = invoice.toRow(*companyId);
    for (const LineItem &item : invoice.items)
        write.items.append(item.toRow());
    // The saver may have had to take another number than the one in the invoice, so its answer is
    // what the caller gets.
    const QString stored = co_await DocumentSaver::save(write);
    DashboardRefresh::ping(QStringLiteral("invoice_saved"));
    co_return stored;
}

// Makes at most two attempts. With expectedPaid the update applies only while amount_paid still
// has that value; if it has changed, no row matches and the call ends without an error. Exceptions
// other than PostgrestException go straight to the caller.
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
        // A second attempt needs all three: it is the first failure, the status being written is
        // "partly_paid", and the error is the one an older constraint gives for it. Anything else
        // reaches the caller.
        if (retried || changes.value(kStatus).toString() != InvoiceStatuses::wireText(InvoiceStatus::PartlyPaid) ||
            !LegacySchemaErrors::isLegacyPartialPaymentConstraint(failure))
            std::rethrow_exception(error);
        // The paid amount isn't touched, so the part payment isn't lost: with 40 paid of 100 the
        // row holds "sent", and InvoicePaymentState::fromRow still shows it as partly paid.
        changes.insert(kStatus, InvoiceStatuses::wireText(InvoiceStatus::Sent));
    }
}

QCoro::Task<> InvoiceService::updateStatus(QString invoiceId, InvoiceStatus status)
{
    const QJsonObject changes{{kStatus, InvoiceStatuses::wireText(status)},
                              {QStringLiteral("updated_at"), LocalTimestamp::now()}};
    co_await updateInvoiceRow(invoiceId, changes, std::nullopt);
    DashboardRefresh::ping(QStringLiteral("invoice_status_updated"));
}

QCoro::Task<std::optional<InvoiceSummary>> InvoiceService::recordPayment(QString invoiceId, QString paymentMethod,
                                                                         double amount)
{
    // NaN needs its own test because NaN < 0 is false. An amount of 0 passes.
    if (amount < 0 || std::isnan(amount))
        throw AppException(kNegativePaymentMessage);
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const QString now = LocalTimestamp::now();
    const supabase::RpcParams params{{QStringLiteral("p_invoice_id"), invoiceId},
                                     {QStringLiteral("p_amount"), amount},
                                     {QStringLiteral("p_payment_method"), paymentMethod},
                                     {QStringLiteral("p_paid_at"), now}};
    const QJsonArray rows = (co_await client->rpc(QStringLiteral("record_invoice_payment"), params).execute()).rows();
    // No such invoice, so there is no status to store and no ping.
    if (rows.isEmpty())
        co_return std::nullopt;
    const QJsonObject paid = rows.first().toObject();

    const JsonFieldReader reader(paid);
    const double amountPaid = reader.real(QStringLiteral("amount_paid"), 0);
    const InvoiceStatus current =
        InvoiceStatuses::fromWire(reader.text(kStatus, InvoiceStatuses::wireText(InvoiceStatus::Sent)));
    // Works from the amounts the backend returned, not from the argument, so earlier payments
    // count: 60 paid before and 40 now on a total of 100 give Paid.
    const InvoiceStatus status =
        InvoicePaymentState::storedStatusFor(DocumentDates::parse(paid.value(QStringLiteral("due_date"))), current,
                                             amountPaid, reader.real(QStringLiteral("total"), 0), Clock::now());
    // Only while no later payment has changed the amount: that payment stores its own status.
    const QJsonObject changes{{kStatus, InvoiceStatuses::wireText(status)}, {QStringLiteral("updated_at"), now}};
    co_await updateInvoiceRow(invoiceId, changes, amountPaid);
    DashboardRefresh::ping(QStringLiteral("invoice_payment_recorded"));
    // Read again because the stored status can differ from the one derived above, either through a
    // later payment or through the fallback to "sent".
    const std::optional<QJsonObject> after = co_await CompanyTable::rowById(kTable, invoiceId);
    if (!after)
        co_return std::nullopt;
    co_return InvoiceSummary::fromRow(*after);
}

// An id that matches no row isn't an error, and the ping is still sent.
QCoro::Task<> InvoiceService::delete_(QString invoiceId)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    co_await client->from(kTable).delete_().eq(QStringLiteral("id"), invoiceId).execute();
    DashboardRefresh::ping(QStringLiteral("invoice_deleted"));
}

QCoro::Task<QString> InvoiceService::nextInvoiceNumber(QString prefix)
{
    co_return co_await DocumentNumbering::next(kTable, kNumberColumn, prefix);
}

} // namespace kestrel
