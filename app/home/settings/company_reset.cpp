#include "app/home/settings/company_reset.h"

#include "app/back_office/data_export/data_export_service.h"
#include "app/core/app_exception.h"
#include "app/core/app_logging.h"
#include "app/core/error_helper.h"
#include "app/core/storage_service.h"
#include "app/core/supabase_service.h"
#include "app/settings/settings_notifier.h"
#include "platform/supabase/storage_bucket.h"
#include "platform/supabase/storage_client.h"
#include "platform/supabase/supabase_client.h"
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

// Empties `folder` and its sub folders page by page; what stays is skipped by the offset, so the
// walk always ends. The number of files that stayed.
QCoro::Task<int> emptyFolder(supabase::StorageBucket bucket, QString folder)
{
    int filesLeft = 0;
    int entriesLeft = 0;
    while (true) {
        supabase::SearchOptions page;
        page.limit = DataExportService::kStoragePage;
        page.offset = entriesLeft;
        const QList<supabase::FileObject> listed = co_await bucket.list(folder, page);
        if (listed.isEmpty())
            break;
        QStringList files;
        for (const supabase::FileObject &object : listed) {
            const QString path = folder + QLatin1Char('/') + object.name;
            if (!object.isFolder()) {
                files.append(path);
                continue;
            }
            const int inside = co_await emptyFolder(bucket, path);
            if (inside > 0) {
                filesLeft += inside;
                ++entriesLeft;
            }
        }
        if (files.isEmpty())
            continue;
        qsizetype removed = 0;
        try {
            removed = (co_await bucket.remove(files)).size();
        } catch (const std::exception &error) {
            qCWarning(lcApp) << "Stored files could not be removed:" << ErrorHelper::textOf(error);
        }
        filesLeft += int(files.size() - removed);
        entriesLeft += int(files.size() - removed);
    }
    co_return filesLeft;
}

} // namespace

QString CompanyReset::filesLeftText(int files)
{
    return files == 1 ? QStringLiteral("1 stored file could not be removed.")
                      : QStringLiteral("%1 stored files could not be removed.").arg(files);
}

QCoro::Task<int> CompanyReset::removeStoredFiles()
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const std::optional<QString> companyId = co_await SupabaseService::getCompanyId();
    if (!companyId)
        co_return 0;
    const supabase::StorageBucket bucket = client->storage().from(QStringLiteral("compliance-docs"));
    co_return co_await emptyFolder(bucket, *companyId);
}

QCoro::Task<> CompanyReset::run(SettingsNotifier &holder)
{
    const int filesLeft = co_await removeStoredFiles();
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
