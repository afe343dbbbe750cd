#include "app/back_office/data_export/data_export_service.h"

#include "app/core/app_exception.h"
#include "app/settings/company_settings.h"

namespace kestrel {

QCoro::Task<> DataExportService::exportAllBusinessData()
{
    throw AppException(QStringLiteral("Not available yet"));
    co_return;
}

QCoro::Task<> DataExportService::exportFinancialYearSarsCsv(CompanySettings, int)
{
    throw AppException(QStringLiteral("Not available yet"));
    co_return;
}

QCoro::Task<> DataExportService::exportDocumentPackage()
{
    throw AppException(QStringLiteral("Not available yet"));
    co_return;
}

} // namespace kestrel
