#pragma once

#include <QList>
#include <QString>

namespace kestrel {

// The stored status of a quote.
enum class QuoteStatus { Draft, Sent, Accepted, Declined, Invoiced };

// The stored status of an invoice. What a list shows for a row is InvoicePaymentState's: a payment
// can show an invoice stored as "sent" as partly paid.
enum class InvoiceStatus { Draft, Sent, PartlyPaid, Paid, Overdue, Cancelled };

// Quote statuses: the text stored in `quotes.status`, the label a person reads, and which status
// may follow which. The database takes any of the five after any other; the moves below are the
// app's: nothing follows "invoiced", and only an accepted quote becomes "invoiced".
class QuoteStatuses {
public:
    static const QList<QuoteStatus> &all();
    static QString wireText(QuoteStatus status);
    // Any text that is not one of the five (absent, empty, another case) reads as Draft, the
    // status a quote without one is shown with.
    static QuoteStatus fromWire(const QString &text);
    static QString label(QuoteStatus status);

    // A change to another status; keeping the same status is no move.
    static bool canMove(QuoteStatus from, QuoteStatus to);
    // The statuses that may follow, in the order of `all`: the one table of quote moves.
    static QList<QuoteStatus> allowedNext(QuoteStatus from);
    static bool canConvertToInvoice(QuoteStatus status);
};

// Invoice statuses, as above for `invoices.status`. The database takes any of the six after any
// other; the app's moves: nothing follows "cancelled" (payments leave it cancelled), and a paid
// invoice only goes back to "sent" or "partly_paid", when its payments no longer cover it.
class InvoiceStatuses {
public:
    static const QList<InvoiceStatus> &all();
    static QString wireText(InvoiceStatus status);
    // Any text that is not one of the six reads as Draft, the status of a new invoice.
    static InvoiceStatus fromWire(const QString &text);
    static QString label(InvoiceStatus status);

    static bool canMove(InvoiceStatus from, InvoiceStatus to);
    // The one table of invoice moves, in the order of `all`.
    static QList<InvoiceStatus> allowedNext(InvoiceStatus from);
    // The invoice's total counts as received, whatever the amount paid says.
    static bool countsAsPaid(InvoiceStatus status);
    // A payment may be recorded: the invoice went out and is not settled or cancelled.
    static bool canRecordPayment(InvoiceStatus status);
};

} // namespace kestrel
