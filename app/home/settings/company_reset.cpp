#include "app/home/settings/company_reset.h"

#include "app/back_office/data_export/data_export_service.h"
#include "app/core/app_exception.h"
#include "app/core/error_helper.h"
#include "app/core/storage_service.h"
#include "app/settings/settings_notifier.h"
#include "platform/supabase/supabase_exceptions.h"

namespace kestrel {

namespace {

// What a failure before the rows went leaves: everything, so the owner can simply try again.
QString keptRecords(QString reason)
{
    reason = reason.trimmed();
    if (!reason.isEmpty() && !reason.endsWith(QLatin1Char('.')) && !reason.endsWith(QLatin1Char('!')))
        reason += QLatin1Char('.');
    return reason + QStringLiteral(" Your records were kept; run Delete Company Data again to finish.");
}

} // namespace

QString CompanyReset::filesLeftText(int files)
{
    return files == 1 ? QStringLiteral("1 stored file could not be removed.")
                      : QStringLiteral("%1 stored files could not be removed.").arg(files);
}

QCoro::Task<> CompanyReset::run(SettingsNotifier &holder)
{
    const int filesLeft = co_await DataExportService::removeStoredFiles();
    if (filesLeft > 0)
        throw AppException(keptRecords(filesLeftText(filesLeft)));

    int lateFiles = 0;
    QString failure;
    try {
        lateFiles = co_await DataExportService::deleteCurrentCompanyData();
    } catch (const supabase::SupabaseException &error) {
        // The backend's own sentence, without the client's wrapping.
        failure = ErrorHelper::message(error.message());
    } catch (const std::exception &error) {
        failure = ErrorHelper::message(error);
    }
    if (!failure.isNull())
        throw AppException(keptRecords(failure));

    SettingsNotifier::clearLocalSettings();
    co_await StorageService::clearAllLocalData();
    co_await holder.reload();
    // Files stored while the reset ran: the records are gone, so only the files can be named.
    if (lateFiles > 0)
        throw AppException(filesLeftText(lateFiles));
}

} // namespace kestrel
