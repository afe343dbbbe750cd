/*
 * Holds two text tables and two move tables, one of each for quotes and invoices, and answers
 * questions about a status from them. Stored text and label are looked up by enumerator, and
 * stored text is turned back into an enumerator through the same rows. Move checks go through
 * allowedNext, so a change to its switch reaches them without further edits. The only state kept
 * is two lists, built once.
 */
#include "app/sales/sales_status.h"

#include "app/core/wire_table.h"

namespace kestrel {

namespace {

// A row holds the enumerator, its stored text and its label; a new enumerator needs a row here and
// a case in allowedNext.
constexpr WireText<QuoteStatus> kQuoteTexts[] = {
    {QuoteStatus::Draft, "draft", "Draft"},
    {QuoteStatus::Sent, "sent", "Sent"},
    {QuoteStatus::Accepted, "accepted", "Accepted"},
    {QuoteStatus::Declined, "declined", "Declined"},
    {QuoteStatus::Invoiced, "invoiced", "Invoiced"},
};

constexpr WireText<InvoiceStatus> kInvoiceTexts[] = {
    {InvoiceStatus::Draft, "draft", "Draft"},
    {InvoiceStatus::Sent, "sent", "Sent"},
    {InvoiceStatus::PartlyPaid, "partly_paid", "Partly paid"},
    {InvoiceStatus::Paid, "paid", "Paid"},
    {InvoiceStatus::Overdue, "overdue", "Overdue"},
    {InvoiceStatus::Cancelled, "cancelled", "Cancelled"},
};

} // namespace

const QList<QuoteStatus> &QuoteStatuses::all()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const QList<QuoteStatus> statuses = valuesOf(kQuoteTexts);
    return statuses;
}

QString QuoteStatuses::wireText(QuoteStatus status)
{
    return QLatin1String(wireRowOf(kQuoteTexts, status).wire);
}

QuoteStatus QuoteStatuses::fromWire(const QString &text)
{
    return fromWireIn(kQuoteTexts, text, QuoteStatus::Draft);
}

QString QuoteStatuses::label(QuoteStatus status)
{
    return QLatin1String(wireRowOf(kQuoteTexts, status).label);
}

QList<QuoteStatus> QuoteStatuses::allowedNext(QuoteStatus from)
{
    using enum QuoteStatus;
    switch (from) {
    case Draft:
        return {Sent, Accepted, Declined};
    case Sent:
        return {Draft, Accepted, Declined};
    case Accepted:
        return {Draft, Sent, Declined, Invoiced};
    case Declined:
        return {Draft, Sent, Accepted};
    case Invoiced:
        return {};
    }
    // Reached only by a value that is none of the enumerators, such as one cast from an integer;
    // it may move nowhere.
    return {};
}

bool QuoteStatuses::canMove(QuoteStatus from, QuoteStatus to)
{
    return allowedNext(from).contains(to);
}

bool QuoteStatuses::canConvertToInvoice(QuoteStatus status)
{
    // Asks the move table instead of naming Accepted; of the five lists only that one holds
    // Invoiced.
    return canMove(status, QuoteStatus::Invoiced);
}

const QList<InvoiceStatus> &InvoiceStatuses::all()
{
    static const QList<InvoiceStatus> statuses = valuesOf(kInvoiceTexts);
    return statuses;
}

QString InvoiceStatuses::wireText(InvoiceStatus status)
{
    return QLatin1String(wireRowOf(kInvoiceTexts, status).wire);
}

InvoiceStatus InvoiceStatuses::fromWire(const QString &text)
{
    return fromWireIn(kInvoiceTexts, text, InvoiceStatus::Draft);
}

QString InvoiceStatuses::label(InvoiceStatus status)
{
    return QLatin1String(wireRowOf(kInvoiceTexts, status).label);
}

QList<InvoiceStatus> InvoiceStatuses::allowedNext(InvoiceStatus from)
{
    using enum InvoiceStatus;
    switch (from) {
    case Draft:
        return {Sent, PartlyPaid, Paid, Overdue, Cancelled};
    case Sent:
        return {Draft, PartlyPaid, Paid, Overdue, Cancelled};
    case PartlyPaid:
        return {Draft, Sent, Paid, Overdue, Cancelled};
    case Paid:
        return {Sent, PartlyPaid};
    case Overdue:
        return {Draft, Sent, PartlyPaid, Paid, Cancelled};
    case Cancelled:
        return {};
    }
    return {};
}

bool InvoiceStatuses::canMove(InvoiceStatus from, InvoiceStatus to)
{
    return allowedNext(from).contains(to);
}

bool InvoiceStatuses::countsAsPaid(InvoiceStatus status)
{
    return status == InvoiceStatus::Paid;
}

bool InvoiceStatuses::canRecordPayment(InvoiceStatus status)
{
    // Draft is refused although allowedNext lets it move to PartlyPaid and Paid: the two rules are
    // separate.
    return status == InvoiceStatus::Sent || status == InvoiceStatus::Overdue || status == InvoiceStatus::PartlyPaid;
}

} // namespace kestrel
