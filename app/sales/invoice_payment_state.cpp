/*
 * Derives an invoice's status from its amounts: fromRow for showing a stored row, storedStatusFor
 * for writing one. The two rules differ on purpose-relevant cases such as a part payment on a sent
 * invoice, which shows as partly paid but is stored as Sent. Revenue follows the shown status.
 */
#include "app/sales/invoice_payment_state.h"

namespace kestrel {

namespace {

// Integer and real amounts both count; null or anything else is 0.
double amountOf(const QJsonObject &row, const QString &key)
{
    const QJsonValue value = row.value(key);
    return value.isDouble() ? value.toDouble() : 0.0;
}

} // namespace

InvoicePaymentState::InvoicePaymentState(QString status, double total, double amountPaid)
    : m_status(std::move(status))
    , m_total(total)
    , m_amountPaid(amountPaid)
{
}

InvoicePaymentState InvoicePaymentState::fromRow(const QJsonObject &row)
{
    const QString stored = row.value(QStringLiteral("status")).toString();
    const double total = amountOf(row, QStringLiteral("total"));
    const double paid = amountOf(row, QStringLiteral("amount_paid"));
    QString shown = stored;
    if (stored == InvoiceStatuses::wireText(InvoiceStatus::Cancelled))
        shown = stored;
    else if (total > 0 && paid >= total)
        shown = InvoiceStatuses::wireText(InvoiceStatus::Paid);
    else if (paid > 0)
        shown = InvoiceStatuses::wireText(InvoiceStatus::PartlyPaid);
    return InvoicePaymentState(shown, total, paid);
}

double InvoicePaymentState::recognizedRevenue(const QJsonObject &row)
{
    return fromRow(row).recognizedRevenue();
}

double InvoicePaymentState::recognizedRevenue() const
{
    // Only the six stored texts are compared; the empty status of a row without one counts what was paid.
    const InvoiceStatus shown = InvoiceStatuses::fromWire(m_status);
    if (shown == InvoiceStatus::Cancelled)
        return 0;
    // An overpaid invoice counts its total only: 120 paid of 100 gives 100.
    if (InvoiceStatuses::countsAsPaid(shown))
        return m_total;
    return m_amountPaid;
}

InvoiceStatus InvoicePaymentState::storedStatusFor(const std::optional<QDateTime> &dueDate,
                                                   InvoiceStatus currentStatus, double amountPaid, double total,
                                                   const QDateTime &now)
{
    using enum InvoiceStatus;
    if (currentStatus == Cancelled)
        return currentStatus;
    if (amountPaid >= total && total > 0)
        return Paid;
    // 40 paid of 100 turns Draft or Overdue into PartlyPaid, before the due date is looked at;
    // Sent falls through and stays.
    if (amountPaid > 0 && currentStatus != Sent)
        return PartlyPaid;
    // Nothing is paid at this point, so Paid no longer holds.
    if (currentStatus == Paid)
        return Sent;
    if (currentStatus == Overdue) {
        // Without a due date, or exactly at it, the invoice isn't overdue.
        if (dueDate && now > *dueDate)
            return currentStatus;
        return Sent;
    }
    // A Sent invoice past its due date stays Sent; this rule keeps Overdue but doesn't introduce
    // it.
    return currentStatus;
}

} // namespace kestrel
