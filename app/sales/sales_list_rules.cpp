/*
 * Holds the decisions behind the quote and invoice lists: which rows a filter lets through, what
 * each row says and in which colour, and which actions its status allows. The rowOf functions turn
 * records into a common DocListRow, and DocListFilter then works on those rows alone, so counts,
 * calendar dots and visible rows share one month test. Statuses are compared as lower-case wire
 * texts throughout, with "all" standing for no restriction. Nothing here stores or loads data; the
 * results depend on the arguments and the filter's own month, status and day.
 */
#include "app/sales/sales_list_rules.h"

#include "app/core/amount_parser.h"
#include "app/core/money_format.h"
#include "app/ui/app_colors.h"

#include <QtMath>

#include <algorithm>
#include <stdexcept>

namespace kestrel {

namespace {

const QString kDot = QStringLiteral(" \u00b7 ");

QString percentText(double percent)
{
    return QString::number(percent, 'f', 0);
}

// The day is taken in local time, so 22:30 UTC on the 31st belongs to the 1st of the next month at
// UTC+2. A missing or invalid time gives a null date, which inMonth rejects, so such a row appears
// under no month.
QDate localDay(const std::optional<QDateTime> &at)
{
    if (!at || !at->isValid())
        return {};
    return at->toLocalTime().date();
}

} // namespace

bool DocListFilter::inMonth(const DocListRow &row) const
{
    // A null QDate reports 0 for year and month, so without the validity test an undated row would
    // match a null month. The day within `month` plays no part.
    return row.day.isValid() && row.day.year() == month.year() && row.day.month() == month.month();
}

// Gives ascending positions in `rows`, not copies, so they hold only while that list is unchanged.
// With the status filter on "draft", rows of draft, sent, draft in the month give 0 and 2. A
// chosen day narrows this further by day of the month.
QList<qsizetype> DocListFilter::shown(const QList<DocListRow> &rows) const
{
    QList<qsizetype> positions;
    const bool anyStatus = status == QLatin1String("all");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const DocListRow &row = rows.at(i);
        if (!inMonth(row) || (!anyStatus && row.status != status) || (day && row.day.day() != *day))
            continue;
        positions.append(i);
    }
    return positions;
}

// Counts for the wanted status across the whole month; the filter's own status and day are left
// out, so choosing one does not change the numbers.
int DocListFilter::count(const QList<DocListRow> &rows, const QString &wanted) const
{
    const bool anyStatus = wanted == QLatin1String("all");
    return int(std::count_if(rows.begin(), rows.end(), [&](const DocListRow &row) {
        return inMonth(row) && (anyStatus || row.status == wanted);
    }));
}

// One pass serves all statuses: two drafts and one sent give draft 2, sent 1, all 3. A status
// without rows has no entry, so readers need a default of 0.
QHash<QString, int> DocListFilter::counts(const QList<DocListRow> &rows) const
{
    QHash<QString, int> byStatus;
    int all = 0;
    for (const DocListRow &row : rows) {
        if (inMonth(row)) {
            ++byStatus[row.status];
            ++all;
        }
    }
    byStatus.insert(QStringLiteral("all"), all);
    return byStatus;
}

// One colour per row in row order, repeats included, so three drafts on the 5th give three equal
// dots. Days without rows have no entry.
QMap<int, QList<QColor>> DocListFilter::dots(const QList<DocListRow> &rows) const
{
    QMap<int, QList<QColor>> byDay;
    for (const DocListRow &row : rows) {
        if (inMonth(row))
            byDay[row.day.day()].append(row.accent);
    }
    return byDay;
}

// Only the first letter changes: "draft" becomes "Draft", and an underscore further on stays.
QString capitalised(const QString &status)
{
    return status.isEmpty() ? status : status.left(1).toUpper() + status.mid(1);
}

const QStringList QuoteListRules::kFilters{QStringLiteral("all"),      QStringLiteral("draft"),
                                           QStringLiteral("sent"),     QStringLiteral("accepted"),
                                           QStringLiteral("declined"), QStringLiteral("invoiced")};

// Offers every mark except the one the quote already has. "accepted" gives Preview, Edit, Convert,
// Draft, Sent, Declined, Delete; "invoiced" gives only Preview, Edit and Delete, so its status
// cannot be changed from here.
QList<QuoteAction> QuoteListRules::menuFor(const QString &status)
{
    QList<QuoteAction> menu{QuoteAction::Preview, QuoteAction::Edit};
    if (status == QLatin1String("accepted"))
        menu.append(QuoteAction::Convert);
    if (status != QLatin1String("invoiced")) {
        for (QuoteAction mark : {QuoteAction::Draft, QuoteAction::Sent, QuoteAction::Accepted, QuoteAction::Declined}) {
            if (statusForAction(mark) != status)
                menu.append(mark);
        }
    }
    menu.append(QuoteAction::Delete);
    return menu;
}

QString QuoteListRules::label(QuoteAction action)
{
    switch (action) {
    case QuoteAction::Preview: return QStringLiteral("Preview / Share PDF");
    case QuoteAction::Edit: return QStringLiteral("Edit Quote");
    case QuoteAction::Convert: return QStringLiteral("Convert to Invoice");
    case QuoteAction::Draft: return QStringLiteral("Mark as Draft");
    case QuoteAction::Sent: return QStringLiteral("Mark as Sent");
    case QuoteAction::Accepted: return QStringLiteral("Mark as Accepted");
    case QuoteAction::Declined: return QStringLiteral("Mark as Declined");
    case QuoteAction::Delete: return QStringLiteral("Delete");
    }
    return {};
}

// The list is indexed by the enum's numeric value, so its order must match the declaration of
// QuoteAction. The names of the four marks double as status texts through statusForAction, so
// renaming one changes what is stored. A value outside the list gives an empty text.
QString QuoteListRules::actionName(QuoteAction action)
{
    static const QStringList names{QStringLiteral("preview"), QStringLiteral("edit"),     QStringLiteral("convert"),
                                   QStringLiteral("draft"),   QStringLiteral("sent"),     QStringLiteral("accepted"),
                                   QStringLiteral("declined"), QStringLiteral("delete")};
    return names.value(int(action));
}

// Throws for an action that is no mark, so a wrong call cannot pass for a status change.
QString QuoteListRules::statusForAction(QuoteAction action)
{
    switch (action) {
    case QuoteAction::Draft:
    case QuoteAction::Sent:
    case QuoteAction::Accepted:
    case QuoteAction::Declined: return actionName(action);
    default:
        throw std::invalid_argument(
            (QStringLiteral("Action ") + actionName(action) + QStringLiteral(" does not map to a quote status")).toStdString());
    }
}

QColor QuoteListRules::statusColour(const QString &status)
{
    if (status == QLatin1String("accepted"))
        return QColor(0xFF059669);
    if (status == QLatin1String("sent"))
        return QColor(0xFF0EA5E9);
    if (status == QLatin1String("declined"))
        return QColor(0xFFDC2626);
    if (status == QLatin1String("invoiced"))
        return AppColors::accent();
    // Draft and any status not named above share this colour.
    return QColor(0xFF94A3B8);
}

DocListRow QuoteListRules::rowOf(const QString &id, const QString &number, const QString &clientName,
                                 const QString &status, const std::optional<QDateTime> &createdAt)
{
    // An empty status counts as draft for both text and colour, so the row is also found by the
    // draft filter. The number is given twice, the second time in the place where invoice rows
    // carry their subtitle.
    const QString shown = status.isEmpty() ? QStringLiteral("draft") : status;
    return DocListRow{id, number, clientName, number, shown, localDay(createdAt), {}, statusColour(shown)};
}

const QStringList InvoiceListRules::kFilters{QStringLiteral("all"),       QStringLiteral("draft"),
                                             QStringLiteral("sent"),      QStringLiteral("paid"),
                                             QStringLiteral("overdue"),   QStringLiteral("cancelled"),
                                             QStringLiteral("partly_paid")};

// "overdue" gives Preview, Edit, RecordPayment, Cancel, Delete. A draft must be marked sent before
// a payment is offered, and a paid or cancelled invoice can no longer be cancelled.
QList<InvoiceAction> InvoiceListRules::actionsFor(const QString &shown)
{
    QList<InvoiceAction> actions{InvoiceAction::Preview, InvoiceAction::Edit};
    if (shown == QLatin1String("draft"))
        actions.append(InvoiceAction::MarkSent);
    if (shown == QLatin1String("sent") || shown == QLatin1String("overdue") || shown == QLatin1String("partly_paid"))
        actions.append(InvoiceAction::RecordPayment);
    if (shown != QLatin1String("paid") && shown != QLatin1String("cancelled"))
        actions.append(InvoiceAction::Cancel);
    actions.append(InvoiceAction::Delete);
    return actions;
}

QString InvoiceListRules::label(InvoiceAction action, const QString &shown)
{
    switch (action) {
    case InvoiceAction::Preview: return QStringLiteral("Preview / Share PDF");
    case InvoiceAction::Edit: return QStringLiteral("Edit Invoice");
    case InvoiceAction::MarkSent: return QStringLiteral("Mark as Sent");
    case InvoiceAction::RecordPayment:
        return shown == QLatin1String("partly_paid") ? QStringLiteral("Record Another Payment")
                                                     : QStringLiteral("Record Payment");
    case InvoiceAction::Cancel: return QStringLiteral("Cancel Invoice");
    case InvoiceAction::Delete: return QStringLiteral("Delete");
    }
    return {};
}

QColor InvoiceListRules::statusColour(const QString &shown)
{
    if (shown == QLatin1String("paid"))
        return QColor(0xFF059669);
    if (shown == QLatin1String("overdue"))
        return QColor(0xFFDC2626);
    if (shown == QLatin1String("sent"))
        return QColor(0xFF0EA5E9);
    if (shown == QLatin1String("partly_paid"))
        return AppColors::accent();
    if (shown == QLatin1String("cancelled"))
        return QColor(0xFF94A3B8);
    return QColor(0xFFD97706);
}

// A fixed amount above 0 wins whatever the mode says. Otherwise 30 percent of a total of 900 gives
// 270, and a mode other than "percent" gives 0.
double InvoiceListRules::depositDue(const InvoiceSummary &invoice)
{
    if (invoice.fixedDepositAmount > 0)
        return invoice.fixedDepositAmount;
    if (invoice.depositMode == QLatin1String("percent"))
        return invoice.payment.total() * invoice.depositPercent / 100;
    return 0;
}

namespace {

// Holds only while the invoice is partly paid, so a full payment no longer reports its deposit.
// Paying exactly the deposit counts; the test for a deposit above 0 keeps invoices without one
// from matching.
bool depositReceived(const InvoiceSummary &invoice, double deposit)
{
    return invoice.payment.status() == QLatin1String("partly_paid") && deposit > 0 &&
           deposit <= invoice.payment.amountPaid();
}

} // namespace

// Parts are joined in a fixed order. A total of 900 with 270 paid by "eft" and a 30 percent
// deposit gives the number, then partly paid 270 of 900, then via EFT, then Deposit 30% paid.
QString InvoiceListRules::subtitle(const InvoiceSummary &invoice)
{
    const QString &shown = invoice.payment.status();
    const double total = invoice.payment.total();
    const double paid = invoice.payment.amountPaid();
    QString text = invoice.invoiceNumber + kDot;
    if (shown == QLatin1String("paid"))
        text += QStringLiteral("Paid in full");
    else if (shown == QLatin1String("partly_paid"))
        text += QStringLiteral("Partly paid ") + MoneyFormat::list(paid) + QStringLiteral(" of ") + MoneyFormat::list(total);
    else
        text += QStringLiteral("Due ") + MoneyFormat::list(total - paid);
    // The payment method stays hidden until some money has been paid.
    if (!invoice.paymentMethod.isEmpty() && paid > 0)
        text += kDot + QStringLiteral("via ") + invoice.paymentMethod.toUpper();
    const double deposit = depositDue(invoice);
    if (depositReceived(invoice, deposit)) {
        text += kDot + QStringLiteral("Deposit ") +
                (invoice.depositMode == QLatin1String("amount") ? MoneyFormat::list(deposit)
                                                                : percentText(invoice.depositPercent) + QLatin1Char('%')) +
                QStringLiteral(" paid");
    }
    return text;
}

QString InvoiceListRules::depositPill(const InvoiceSummary &invoice)
{
    const double deposit = depositDue(invoice);
    // The pill names a percentage, so a deposit set only as a fixed amount gets none, although the
    // subtitle still mentions it.
    if (invoice.depositPercent <= 0 || !depositReceived(invoice, deposit))
        return {};
    return QStringLiteral("Deposit ") + percentText(invoice.depositPercent) + QStringLiteral("% paid");
}

DocListRow InvoiceListRules::rowOf(const InvoiceSummary &invoice)
{
    const QString &shown = invoice.payment.status();
    return DocListRow{invoice.id,         invoice.invoiceNumber,     invoice.clientName,  subtitle(invoice), shown,
                      localDay(invoice.createdAt), depositPill(invoice), statusColour(shown)};
}

double InvoiceListRules::balance(const InvoiceSummary &invoice)
{
    const double total = invoice.payment.total();
    // The result stays between 0 and the total: 900 with 270 paid leaves 630, and 950 paid leaves
    // 0. The upper bound is raised to at least 0 because std::clamp is undefined when its bounds
    // are reversed, as a negative total would make them.
    return std::clamp(total - invoice.payment.amountPaid(), 0.0, std::max(total, 0.0));
}

std::optional<double> InvoiceListRules::partialAmount(const QString &typed, double balance)
{
    const std::optional<double> amount = parseAmount(typed);
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // along with zero and negative amounts.
    if (!amount || !(*amount > 0))
        return std::nullopt;
    // More than the balance is cut down to it: 700 typed against 630 gives 630.
    return std::min(*amount, balance);
}

QString InvoiceListRules::paymentMessage(double amount, const QString &shownStatusAfter)
{
    // replace() changes the string in place, so it works on a copy of the constant parameter;
    // "partly_paid" is shown as "partly paid".
    return QStringLiteral("Payment of ") + MoneyFormat::list(amount) + QStringLiteral(" recorded. Invoice is now ") +
           QString(shownStatusAfter).replace(QLatin1Char('_'), QLatin1Char(' ')) + QLatin1Char('.');
}

} // namespace kestrel
