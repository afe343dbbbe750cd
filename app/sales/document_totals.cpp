/*
 * Adds up the line amounts, takes off the discount, sums the VAT line by line and derives the
 * deposit, in that order because each step uses the figures before it.
 */
#include "app/sales/document_totals.h"

#include <algorithm>

namespace kestrel {

DocumentTotals DocumentTotals::compute(const QList<LineItem> &items, double discountPercent, const QString &depositMode,
                                       double depositPercent, double fixedDepositAmount)
{
    DocumentTotals totals;
    for (const LineItem &item : items)
        totals.subtotal += item.quantity * item.unitPrice;
    totals.discountAmount = totals.subtotal * (discountPercent / 100);
    totals.totalExclVat = totals.subtotal - totals.discountAmount;
    // Guards the division below; with a subtotal of 0 the VAT stays 0.
    if (totals.subtotal != 0) {
        for (const LineItem &item : items) {
            const double amount = item.quantity * item.unitPrice;
            // Lines of 100 and 300 with 10% off: the first bears 10 of the 40 discount, so its VAT
            // at 0.15 is 13.5.
            totals.totalVat += (amount - totals.discountAmount * (amount / totals.subtotal)) * item.vatRate;
        }
    }
    totals.totalInclVat = totals.totalExclVat + totals.totalVat;
    const double raw = depositMode == QLatin1String("amount") ? fixedDepositAmount
                                                               : totals.totalInclVat * depositPercent / 100;
    // A total below zero leaves an empty range; such a document asks no deposit.
    totals.depositAmount = std::max(0.0, std::min(raw, totals.totalInclVat));
    return totals;
}

} // namespace kestrel
