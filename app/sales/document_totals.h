#pragma once

#include "app/sales/line_item.h"

#include <QList>
#include <QString>

namespace kestrel {

// The one totals rule of quotes and invoices. Nothing is rounded: amounts keep full double
// precision and are rounded only where they are shown.
struct DocumentTotals {
    double subtotal = 0;
    double discountAmount = 0;
    double totalExclVat = 0;
    double totalVat = 0;
    double totalInclVat = 0;
    double depositAmount = 0;

    // The discount lowers each line's VAT in proportion to the line's share of the subtotal. The
    // deposit is the fixed amount when the mode is exactly "amount", otherwise the percent of the
    // total; clamped to 0..total (0 when the total is below 0).
    static DocumentTotals compute(const QList<LineItem> &items, double discountPercent, const QString &depositMode,
                                  double depositPercent, double fixedDepositAmount);
};

} // namespace kestrel
