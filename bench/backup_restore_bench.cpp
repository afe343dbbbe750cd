// backup_restore_bench: the business backup of a large company (10,000 invoices of 5 items, 5,000
// expenses) streamed into its share file, beside the raw fetch of the same rows in the same run, and
// the restore of that file into the same company, and into the company emptied by the reset.
//
//   backup_restore_bench --url URL --anon-key KEY --email EMAIL --password PASSWORD [--runs N]
//
// bench/run_backup_restore.sh starts a private stack, creates the owner and the rows, and runs it.
// Each step runs N times (default 3); the fastest is printed. Memory: the growth of the peak
// resident size (ru_maxrss) over the step, next to the file's size.

#include "app/back_office/data_export/backup_file.h"
#include "app/back_office/data_export/data_export_service.h"
#include "app/core/supabase_service.h"
#include "app/desktop/file_share_service.h"
#include "bench/bench_owner.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace kestrel;
using kestrel::bench::kLimit;
using kestrel::bench::measure;
using kestrel::bench::Measure;
using kestrel::test::runTask;

namespace {

// The backup's own reads, all at once, kept as bytes only.
qsizetype rawFetch(supabase::SupabaseClient &client, const QString &companyId)
{
    std::vector<QCoro::Task<QByteArray>> reads;
    reads.push_back(client.from(QStringLiteral("companies")).select().eq(QStringLiteral("id"), companyId).executeText());
    reads.push_back(
        client.from(QStringLiteral("app_settings")).select().eq(QStringLiteral("company_id"), companyId).executeText());
    for (const BackupTable &table : BackupFile::tables())
        reads.push_back(client.from(table.member)
                            .select(table.columns)
                            .eq(QStringLiteral("company_id"), companyId)
                            .order(table.orderBy, false, false)
                            .executeText());
    qsizetype bytes = 0;
    for (auto &read : reads)
        bytes += runTask(std::move(read), kLimit).size();
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<bench::BenchOwner> owner = bench::readBenchOwner(app.arguments(), "backup_restore_bench", 3);
    if (!owner)
        return 2;
    bench::BenchSession session;
    try {
        const std::optional<QString> companyId = session.signIn(*owner, "backup_restore_bench");
        if (!companyId)
            return 1;
        supabase::SupabaseClient &client = SupabaseService::client();
        // Each backup lands in a folder of its own below the temporary folder; a run leaves none behind.
        QString sharedPath;
        const auto dropShared = [&] {
            if (sharedPath.isEmpty())
                return;
            QFile::remove(sharedPath);
            QDir().rmdir(QFileInfo(sharedPath).absolutePath());
            sharedPath.clear();
        };
        FileShareService::setShareSheet([&](ShareRequest request) -> QCoro::Task<> {
            dropShared();
            sharedPath = request.filePath;
            co_return;
        });

        qsizetype fetched = 0;
        const Measure raw = measure(owner->runs, [&] { fetched = rawFetch(client, *companyId); });
        const Measure backup = measure(owner->runs, [&] { runTask(DataExportService::createBackup(), kLimit); });
        const qint64 fileSize = QFileInfo(sharedPath).size();

        QFile file(sharedPath);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("the backup file could not be read");
        const QJsonObject document = DataExportService::readBackup(file.readAll());
        file.close();
        dropShared();
        int restoredRows = 0;
        const Measure restore = measure(owner->runs, [&] {
            const RestoreReport report = runTask(DataExportService::restoreFromBackup(document), kLimit);
            restoredRows = 0;
            for (const auto &[table, rows] : report.rowsPerTable)
                restoredRows += rows;
        });

        // Into a company emptied by the reset, every row a new one: the reset before each run is not
        // timed. Once was too few on a busy machine, where one run could be off by half.
        int freshRows = 0;
        double freshMs = 1e300;
        for (int run = 0; run < owner->runs; ++run) {
            runTask(DataExportService::deleteCurrentCompanyData(), kLimit);
            QElapsedTimer freshTimer;
            freshTimer.start();
            const RestoreReport report = runTask(DataExportService::restoreFromBackup(document), kLimit);
            freshMs = std::min(freshMs, double(freshTimer.nsecsElapsed()) / 1e6);
            freshRows = 0;
            for (const auto &[table, rows] : report.rowsPerTable)
                freshRows += rows;
        }

        std::printf("backup_restore_bench: best of %d runs\n", owner->runs);
        std::printf("%-34s %9.1f ms   peak +%7.1f MB   %.1f MB of answers\n", "raw fetch of the backup's rows",
                    raw.bestMs, raw.peakGrowthKb / 1024.0, fetched / 1048576.0);
        std::printf("%-34s %9.1f ms   peak +%7.1f MB   file %.1f MB   %.2fx the raw fetch\n", "backup into its share file",
                    backup.bestMs, backup.peakGrowthKb / 1024.0, fileSize / 1048576.0, backup.bestMs / raw.bestMs);
        std::printf("%-34s %9.1f ms   peak +%7.1f MB   %d rows   %.2fx the raw fetch\n", "restore of that file",
                    restore.bestMs, restore.peakGrowthKb / 1024.0, restoredRows, restore.bestMs / raw.bestMs);
        std::printf("%-34s %9.1f ms   %d rows   %.2fx the raw fetch\n", "restore into the emptied company", freshMs,
                    freshRows, freshMs / raw.bestMs);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "backup_restore_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
