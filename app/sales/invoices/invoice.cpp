#include "app/sales/invoices/invoice.h"

namespace kestrel {

DocumentTotals Invoice::totals() const
{
    return DocumentTotals::compute(items, discountPercent, depositMode, depositPercent, fixedDepositAmount);
}

} // namespace kestrel
