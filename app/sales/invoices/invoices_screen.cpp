/*
 * Feeds the shared list screen with invoices and carries out what the user picks from a row's
 * menu. Each fetch builds the visible rows and also replaces m_invoices, the lookup by id from
 * which recordPayment takes its amounts. Menu entries go through handleAction, which navigates,
 * asks for confirmation or starts a detached coroutine. Status changes, deletions and payments
 * reload the list afterwards instead of editing rows in place. Since the screen may be destroyed
 * while a coroutine waits, each one holds a QPointer and tests it before touching the screen
 * again.
 */
#include "app/sales/invoices/invoices_screen.h"

#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/core/money_format.h"
#include "app/rendering/document_preview_dialog.h"
#include "app/sales/doc_list_model.h"
#include "app/sales/invoices/invoice_service.h"
#include "app/sales/invoices/record_payment_dialog.h"
#include "app/ui/app_colors.h"
#include "app/ui/delete_confirmation_dialog.h"
#include "app/ui/material_icon.h"

#include <QMenu>
#include <QPointer>

namespace kestrel {

namespace {

DocListSetup invoiceListSetup()
{
    DocListSetup setup;
    setup.title = QStringLiteral("Invoices");
    setup.addLocation = QStringLiteral("/invoices/create");
    setup.addLabel = QStringLiteral("New Invoice");
    setup.filters = InvoiceListRules::kFilters;
    // The second argument is ignored, so a chip shows only the capitalised status.
    setup.chipLabel = [](const QString &status, int) { return capitalised(status); };
    setup.emptyIcon = QStringLiteral("receipt_long");
    setup.emptyTitle = QStringLiteral("No invoices yet");
    setup.emptyText = QStringLiteral("Create an invoice or convert a quote");
    setup.emptyAction = QStringLiteral("New Invoice");
    return setup;
}

QString iconOf(InvoiceAction action)
{
    // Without a default case the compiler can warn when a new InvoiceAction has no icon here; a
    // value outside the cases falls through to the empty name.
    switch (action) {
    case InvoiceAction::Preview: return QStringLiteral("picture_as_pdf");
    case InvoiceAction::Edit: return QStringLiteral("edit");
    case InvoiceAction::MarkSent: return QStringLiteral("send");
    case InvoiceAction::RecordPayment: return QStringLiteral("payment");
    case InvoiceAction::Cancel: return QStringLiteral("cancel");
    case InvoiceAction::Delete: return QStringLiteral("delete");
    }
    return {};
}

QString actionName(InvoiceAction action)
{
    // Indexed by the enum's integer value, so the order here must match the declaration order of
    // InvoiceAction. An index past the end gives an empty name, not a crash.
    static const QStringList names{QStringLiteral("preview"), QStringLiteral("edit"),   QStringLiteral("sent"),
                                   QStringLiteral("payment"), QStringLiteral("cancel"), QStringLiteral("delete")};
    return names.value(int(action));
}

} // namespace

InvoicesScreen::InvoicesScreen(QWidget *parent)
    : DocListScreen(invoiceListSetup(), parent)
{
    setObjectName(QStringLiteral("invoicesScreen"));
}

QCoro::Task<QList<DocListRow>> InvoicesScreen::fetchRows()
{
    QPointer<InvoicesScreen> self(this);
    const QList<InvoiceSummary> invoices = co_await InvoiceService::getAll();
    QList<DocListRow> rows;
    rows.reserve(invoices.size());
    QHash<QString, InvoiceSummary> byId;
    byId.reserve(invoices.size());
    for (const InvoiceSummary &invoice : invoices) {
        rows.append(InvoiceListRules::rowOf(invoice));
        // Rows and lookup are filled from the same result, so every id in the list can be found by
        // recordPayment. If an id came twice, the later summary would win.
        byId.insert(invoice.id, invoice);
    }
    // Only the member write depends on the screen; the rows are local and are returned either way.
    if (self)
        self->m_invoices = std::move(byId);
    co_return rows;
}

void InvoicesScreen::activateRow(const DocListRow &row, const QPoint &globalPosition)
{
    // recordPayment marks its row busy while the payment is written, so no second action can be
    // started on that invoice from here.
    if (model()->isBusy(row.id))
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("documentRowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillMenu(menu, row);
    // popup() returns at once, so the menu must live on the heap; WA_DeleteOnClose frees it once
    // it closes.
    menu->popup(globalPosition);
}

void InvoicesScreen::fillMenu(QMenu *menu, const DocListRow &row)
{
    for (InvoiceAction action : InvoiceListRules::actionsFor(row.status)) {
        const QColor colour = action == InvoiceAction::Delete ? QColor(0xFFDC2626) : AppColors::slate();
        QAction *entry = menu->addAction(MaterialIcon::icon(iconOf(action), colour, 18),
                                         InvoiceListRules::label(action, row.status), this,
                                         [this, action, row] { handleAction(action, row); });
        entry->setObjectName(actionName(action));
    }
}

// The row belongs to the menu entry's closure and can vanish with the menu. The coroutines started
// here therefore take their ids as QString by value, which keeps a copy in the coroutine's own
// frame.
void InvoicesScreen::handleAction(InvoiceAction action, const DocListRow &row)
{
    switch (action) {
    case InvoiceAction::Preview: detach(previewInvoice(row.id), this); break;
    case InvoiceAction::Edit: navigate(QStringLiteral("/invoices/") + row.id + QStringLiteral("/edit")); break;
    case InvoiceAction::MarkSent: detach(updateStatus(row.id, QStringLiteral("sent")), this); break;
    case InvoiceAction::RecordPayment: detach(recordPayment(row.id), this); break;
    case InvoiceAction::Cancel: detach(updateStatus(row.id, QStringLiteral("cancelled")), this); break;
    case InvoiceAction::Delete: confirmDelete(row); break;
    }
}

QCoro::Task<> InvoicesScreen::updateStatus(QString invoiceId, QString status)
{
    QPointer<InvoicesScreen> self(this);
    try {
        co_await InvoiceService::updateStatus(invoiceId, InvoiceStatuses::fromWire(status));
    } catch (...) {
        co_return; // a failed change shows nothing and keeps the list
    }
    if (self)
        detach(self->load(), self);
}

void InvoicesScreen::confirmDelete(const DocListRow &row)
{
    // The lambda captures nothing and gets its data as parameters on purpose: parameters are
    // copied into the coroutine frame, while captures would die with the temporary lambda at its
    // first suspension.
    detach([](QPointer<InvoicesScreen> self, DocListRow target) -> QCoro::Task<> {
        const bool confirmed = co_await showDeleteConfirmationDialog(
            self, QStringLiteral("Delete Invoice"),
            QStringLiteral("Delete ") + target.number + QStringLiteral("? This cannot be undone."));
        // The screen can disappear while the question is open, so a confirmed answer alone is not
        // enough to go on.
        if (!self || !confirmed)
            co_return;
        try {
            co_await InvoiceService::delete_(target.id);
        } catch (...) {
            co_return;
        }
        if (self)
            co_await self->load();
    }(QPointer<InvoicesScreen>(this), row),
           this);
}

// Works from the summary of the last fetch, so an id that is not in the loaded list ends quietly.
// With a balance of 600, the full choice records 600 and the partial choice records whatever
// partialAmount accepts from the typed text.
QCoro::Task<> InvoicesScreen::recordPayment(QString invoiceId)
{
    QPointer<InvoicesScreen> self(this);
    if (!m_invoices.contains(invoiceId))
        co_return;
    const InvoiceSummary invoice = m_invoices.value(invoiceId);
    const double balance = InvoiceListRules::balance(invoice);
    // Written as a negation so that a NaN balance is turned away along with zero and negative
    // ones.
    if (!(balance > 0)) {
        showMessage(QStringLiteral("This invoice is already fully paid."));
        co_return;
    }
    auto *dialog = new RecordPaymentDialog(invoice.payment.total(), invoice.payment.amountPaid(), balance, this);
    // Taken before the dialog is shown: the shared pointer keeps the answer readable after the
    // dialog has closed and is gone.
    const std::shared_ptr<const RecordPaymentDialog::Answer> answer = dialog->answer();
    co_await FormDialog::ask(dialog);
    if (!self || answer->choice == RecordPaymentDialog::Choice::None)
        co_return;
    double amount = balance;
    if (answer->choice == RecordPaymentDialog::Choice::Partial) {
        const std::optional<double> typed = InvoiceListRules::partialAmount(answer->amountText, balance);
        if (!typed) {
            showMessage(QStringLiteral("Enter a valid payment amount greater than zero."), true);
            co_return;
        }
        amount = *typed;
    }
    // Set before the first wait of the payment itself, so the row's menu is already blocked while
    // the request runs.
    model()->setBusy(invoiceId, true);
    QString message;
    QString failure;
    try {
        const std::optional<InvoiceSummary> after = co_await InvoiceService::recordPayment(invoiceId, answer->method, amount);
        if (self)
            co_await self->load();
        // The wording depends on the status after the payment; when the service returns no
        // summary, a neutral text is used.
        message = after ? InvoiceListRules::paymentMessage(amount, after->payment.status())
                        : QStringLiteral("Payment recorded.");
    } catch (const std::exception &error) {
        failure = ErrorHelper::textOf(error);
    }
    if (!self)
        co_return;
    // Reached on success and on failure alike, so the row does not stay locked after an error.
    model()->setBusy(invoiceId, false);
    if (failure.isEmpty())
        showMessage(message);
    else
        showMessage(QStringLiteral("Payment failed: ") + failure, true);
}

QCoro::Task<> InvoicesScreen::previewInvoice(QString invoiceId)
{
    QPointer<InvoicesScreen> self(this);
    try {
        // The list's summary has no lines, so the whole invoice is fetched. One that is not found
        // ends the preview without a message.
        const std::optional<Invoice> invoice = co_await InvoiceService::getById(invoiceId);
        if (!invoice || !self)
            co_return;
        QList<DocPreviewItem> lines;
        for (const LineItem &item : invoice->items)
            lines.append(DocPreviewItem{item.description, item.quantity, item.unitPrice, item.vatRate, item.imagePath});
        DocumentPreviewOptions options;
        options.clientVatNumber = invoice->clientVatNumber;
        options.depositMode = invoice->depositMode;
        options.depositAmount = invoice->depositAmount();
        options.amountPaid = invoice->amountPaid;
        // Times are converted to local time before the date is cut off, otherwise the day can be
        // wrong: 22:30 UTC on 31 March is already 1 April at UTC+2. The created and due dates
        // below follow the same rule.
        if (invoice->paidAt)
            options.paidAt = invoice->paidAt->toLocalTime().date();
        options.paymentMethod = invoice->paymentMethod;
        detach(showDocumentPreview(self, invoice->clientAddress, invoice->clientEmail, invoice->clientName,
                                   invoice->createdAt.toLocalTime().date(), invoice->invoiceNumber,
                                   invoice->depositPercent, invoice->discountPercent, QStringLiteral("Invoice"), lines,
                                   invoice->notes, invoice->dueDate.toLocalTime().date(), options),
               self);
    } catch (const std::exception &error) {
        if (self)
            self->showMessage(QStringLiteral("Error: ") + ErrorHelper::textOf(error), true);
    }
}

} // namespace kestrel
