/*
 * Fills the quote list and runs what its rows offer. Rows come from QuoteService::getAll and are
 * shaped by QuoteListRules; a menu entry passes through handleAction, which opens the editor, asks
 * before deleting, or starts a coroutine that talks to the services. Changes to a quote end in a
 * fresh load() rather than an edit of the rows in place. The screen can be destroyed while a
 * coroutine waits, so each one holds a QPointer to it and checks that before touching the screen
 * again.
 */
#include "app/sales/quotes/quotes_screen.h"

#include "app/core/app_exception.h"
#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/core/money_format.h"
#include "app/core/screen_action.h"
#include "app/rendering/document_preview_dialog.h"
#include "app/sales/doc_list_model.h"
#include "app/sales/invoices/invoice_service.h"
#include "app/sales/quotes/quote_service.h"
#include "app/settings/settings_notifier.h"
#include "app/settings/settings_provider.h"
#include "app/ui/app_colors.h"
#include "app/ui/delete_confirmation_dialog.h"
#include "app/ui/form_dialog.h"
#include "app/ui/material_icon.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

namespace kestrel {

namespace {

DocListSetup quoteListSetup()
{
    DocListSetup setup;
    setup.title = QStringLiteral("Quotes");
    setup.addLocation = QStringLiteral("/quotes/create");
    setup.addLabel = QStringLiteral("New Quote");
    setup.filters = QuoteListRules::kFilters;
    // The count follows the capitalised status, so "draft" with 3 rows reads "Draft (3)".
    setup.chipLabel = [](const QString &status, int count) {
        return capitalised(status) + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
    };
    setup.emptyIcon = QStringLiteral("request_quote");
    setup.emptyTitle = QStringLiteral("No quotes yet");
    setup.emptyText = QStringLiteral("Create your first quote to get started");
    setup.emptyAction = QStringLiteral("New Quote");
    setup.rowButtons = true;
    return setup;
}

// The four marking actions share the flag icon through the default branch, so a new action gets
// the flag too until it has its own case.
QString iconOf(QuoteAction action)
{
    switch (action) {
    case QuoteAction::Preview: return QStringLiteral("picture_as_pdf");
    case QuoteAction::Edit: return QStringLiteral("edit");
    case QuoteAction::Convert: return QStringLiteral("receipt");
    case QuoteAction::Delete: return QStringLiteral("delete");
    default: return QStringLiteral("flag");
    }
}

// Copies just the fields a preview line needs, in the order of the quote's lines. The values are
// matched by position, so their order must follow DocPreviewItem's members.
QList<DocPreviewItem> previewItems(const QList<LineItem> &items)
{
    QList<DocPreviewItem> lines;
    for (const LineItem &item : items)
        lines.append(DocPreviewItem{item.description, item.quantity, item.unitPrice, item.vatRate, item.imagePath});
    return lines;
}

// "This quote includes a 30% deposit (R345.00). ..." as the deposit is asked.
QString depositQuestion(const Quote &quote)
{
    if (quote.depositMode == QLatin1String("amount"))
        return QStringLiteral("This quote includes a deposit of ") + MoneyFormat::list(quote.depositAmount()) +
               QLatin1Char('.');
    // The percentage is printed without decimals, so 33.4 reads as 33%, while the amount beside it
    // comes from the quote's own totals.
    return QStringLiteral("This quote includes a ") + QString::number(quote.depositPercent, 'f', 0) +
           QStringLiteral("% deposit (") + MoneyFormat::list(quote.depositAmount()) + QStringLiteral(").") +
           QStringLiteral("\n\nHas this deposit already been received and should the converted invoice be marked as "
                          "partly paid?");
}

} // namespace

QuotesScreen::QuotesScreen(QWidget *parent)
    : DocListScreen(quoteListSetup(), parent)
{
    setObjectName(QStringLiteral("quotesScreen"));
}

// Rows keep the newest-first order of getAll. The status enum goes back to its wire text because
// filters, menus and colours in QuoteListRules compare strings.
QCoro::Task<QList<DocListRow>> QuotesScreen::fetchRows()
{
    const QList<QuoteSummary> quotes = co_await QuoteService::getAll();
    QList<DocListRow> rows;
    rows.reserve(quotes.size());
    for (const QuoteSummary &quote : quotes)
        rows.append(QuoteListRules::rowOf(quote.id, quote.quoteNumber, quote.clientName,
                                          QuoteStatuses::wireText(quote.status), quote.createdAt));
    co_return rows;
}

// The click position is ignored: a quote row opens its editor directly, with no popup to place.
void QuotesScreen::activateRow(const DocListRow &row, const QPoint &)
{
    navigate(QStringLiteral("/quotes/") + row.id + QStringLiteral("/edit"));
}

void QuotesScreen::fillMenu(QMenu *menu, const DocListRow &row)
{
    // The entries depend on the row's status at the moment the menu is filled. Each handler
    // captures the action and the row by value, since it runs after this loop, and perhaps the
    // caller's row, is gone.
    for (QuoteAction action : QuoteListRules::menuFor(row.status)) {
        const bool danger = action == QuoteAction::Delete;
        const QColor colour = danger ? QColor(0xFFDC2626) : AppColors::slate();
        QAction *entry = menu->addAction(MaterialIcon::icon(iconOf(action), colour, 18), QuoteListRules::label(action),
                                         this, [this, action, row] { handleAction(action, row); });
        entry->setObjectName(QuoteListRules::actionName(action));
    }
    menu->setToolTip(QStringLiteral("Quote actions"));
}

void QuotesScreen::convertRow(const DocListRow &row)
{
    detach(convertToInvoice(row.id), this);
}

// The default branch takes exactly the four marking actions. The other four must keep their own
// cases, because statusForAction throws for them.
void QuotesScreen::handleAction(QuoteAction action, const DocListRow &row)
{
    switch (action) {
    case QuoteAction::Preview: detach(previewQuote(row.id), this); break;
    case QuoteAction::Edit: activateRow(row, {}); break;
    case QuoteAction::Convert: convertRow(row); break;
    case QuoteAction::Delete: confirmDelete(row); break;
    default: detach(updateStatus(row.id, QuoteListRules::statusForAction(action)), this); break;
    }
}

// Both texts are taken by value: a reference parameter could dangle once the coroutine suspends
// and the caller moves on.
QCoro::Task<> QuotesScreen::updateStatus(QString quoteId, QString status)
{
    QPointer<QuotesScreen> self(this);
    try {
        // The conversion from wire text sits inside the try as well, so an exception from it ends
        // the same way as a failed write.
        co_await QuoteService::updateStatus(quoteId, QuoteStatuses::fromWire(status));
    } catch (...) {
        co_return; // a failed change shows nothing and keeps the list
    }
    // The reload is detached, so this task finishes without waiting for the list to refresh.
    if (self)
        detach(self->load(), self);
}

void QuotesScreen::confirmDelete(const DocListRow &row)
{
    // The lambda captures nothing and receives the screen and row as parameters. Parameters are
    // copied into the coroutine's frame, whereas captures would die with the temporary lambda at
    // the end of this statement, before the dialog is answered.
    detach([](QPointer<QuotesScreen> self, DocListRow target) -> QCoro::Task<> {
        const bool confirmed = co_await showDeleteConfirmationDialog(
            self, QStringLiteral("Delete Quote"),
            QStringLiteral("Delete ") + target.number + QStringLiteral("? This cannot be undone."));
        // The dialog may outlast the screen, so a vanished screen counts as a refusal and nothing
        // is deleted.
        if (!self || !confirmed)
            co_return;
        try {
            co_await QuoteService::delete_(target.id);
        } catch (...) {
            co_return;
        }
        if (self)
            co_await self->load();
    }(QPointer<QuotesScreen>(this), row),
           this);
}

// Loads the full quote by id, since a list row has neither lines nor client details. A quote that
// no longer exists ends the preview silently; an exception is shown as a message.
QCoro::Task<> QuotesScreen::previewQuote(QString quoteId)
{
    QPointer<QuotesScreen> self(this);
    try {
        const std::optional<Quote> quote = co_await QuoteService::getById(quoteId);
        if (!quote || !self)
            co_return;
        DocumentPreviewOptions options;
        options.clientVatNumber = quote->clientVatNumber;
        options.depositMode = quote->depositMode;
        // The computed deposit is passed, not the stored fixed amount, so a percentage deposit
        // also arrives as money.
        options.depositAmount = quote->depositAmount();
        detach(showDocumentPreview(self, quote->clientAddress, quote->clientEmail, quote->clientName,
                                   quote->createdAt.toLocalTime().date(), quote->quoteNumber, quote->depositPercent,
                                   quote->discountPercent, QStringLiteral("Quote"), previewItems(quote->items),
                                   quote->notes, quote->validUntil.toLocalTime().date(), options),
               self);
    } catch (const std::exception &error) {
        if (self)
            self->showMessage(QStringLiteral("Error: ") + ErrorHelper::textOf(error), true);
    }
}

QCoro::Task<> QuotesScreen::convertToInvoice(QString quoteId)
{
    // No suspension lies between this check and setBusy below, so a second request for the same
    // quote on this thread finds the flag set and stops here.
    if (model()->isBusy(quoteId))
        co_return; // the conversion already running answers this row
    QPointer<QuotesScreen> self(this);
    model()->setBusy(quoteId, true);
    // These outlive the try block so that success and failure meet in one place below, where the
    // busy flag is cleared before either message is shown.
    QString failure;
    QString message;
    QString invoiceId;
    try {
        const std::optional<Quote> quote = co_await QuoteService::getById(quoteId);
        if (!quote)
            throw AppException(QStringLiteral("Quote not found"));
        bool depositPaid = false;
        // A quote without a deposit skips the question and converts with depositPaid false.
        if (quote->depositAmount() > 0) {
            if (!self)
                co_return;
            auto *dialog = new FormDialog(QStringLiteral("Deposit paid?"), self);
            dialog->setObjectName(QStringLiteral("depositPaidDialog"));
            auto *text = new QLabel(depositQuestion(*quote));
            text->setWordWrap(true);
            dialog->content()->addWidget(text);
            dialog->addCancel(QStringLiteral("No, create invoice"));
            dialog->addConfirm(QStringLiteral("Yes, deposit paid"));
            // Either answer goes on to create the invoice; it only decides whether
            // convertToInvoice treats the deposit as received.
            depositPaid = co_await FormDialog::ask(dialog);
            if (!self)
                co_return;
        }
        Invoice invoice = QuoteService::convertToInvoice(*quote, depositPaid);
        invoice.invoiceNumber = co_await InvoiceService::nextInvoiceNumber(settingsProvider().state().invoicePrefix);
        // The message uses the number that saveConverted returns, not the one requested just
        // above. The id comes from the invoice built here and is kept for the navigation at the
        // end.
        const QString number = co_await InvoiceService::saveConverted(quote->id, invoice);
        invoiceId = invoice.id;
        message = quote->quoteNumber + QStringLiteral(" converted to ") + number;
    } catch (const std::exception &error) {
        failure = ErrorHelper::textOf(error);
    }
    // A destroyed screen has no row to release and no place for a message; an invoice already
    // saved stays saved.
    if (!self)
        co_return;
    model()->setBusy(quoteId, false);
    if (!failure.isEmpty()) {
        showMessage(QStringLiteral("Error: ") + failure, true);
        co_return;
    }
    showMessage(message);
    co_await load();
    // load() suspends too, so the screen is checked once more before leaving for the invoice's
    // editor.
    if (self)
        navigate(QStringLiteral("/invoices/") + invoiceId + QStringLiteral("/edit"));
}

} // namespace kestrel
