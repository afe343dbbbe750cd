#include "app/sales/quotes/quote.h"

namespace kestrel {

DocumentTotals Quote::totals() const
{
    return DocumentTotals::compute(items, discountPercent, depositMode, depositPercent, fixedDepositAmount);
}

} // namespace kestrel
