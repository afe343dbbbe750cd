#include "tools/render_samples/sample_fixtures.h"

namespace kestrel::samples {

// CompanyStatement_Monthly.pdf, CompanyReport_FinancialYear.pdf and CompanyReport_FullBusiness.pdf
// join this list from the statement and report layouts, each built from its own fixed data.
QList<SampleFile> reportSamples()
{
    return {};
}

} // namespace kestrel::samples
