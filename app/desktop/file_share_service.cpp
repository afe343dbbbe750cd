/*
 * Writes bytes or streamed content into a new private folder and offers the resulting path through
 * one installed share function. Sharing bytes runs the whole path: check the name, create the
 * folder, save, restrict permissions, then await the share function. Sharing an existing file does
 * only the last step. The share function is held for the whole process and must be installed
 * before anything is offered, or an AppException is thrown.
 */
#include "app/desktop/file_share_service.h"

#include "app/core/app_exception.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

namespace kestrel {

namespace {

// Returned by reference so that the setter can assign to the same object the share calls read.
FileShareService::ShareSheet &shareSheet()
{
    static FileShareService::ShareSheet sheet;
    return sheet;
}

constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The name must stay inside the share folder.
bool isPlainFileName(const QString &fileName)
{
    return !fileName.isEmpty() && fileName != QLatin1String(".") && fileName != QLatin1String("..")
        && !fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\'));
}

} // namespace

namespace {

// A new private "kestrel_share_" folder; left behind on purpose (see the class comment).
QString newShareFolder()
{
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/kestrel_share_XXXXXX"));
    if (!folder.isValid()) {
        qDebug() << "Share folder could not be created:" << folder.errorString();
        throw AppException(QStringLiteral("The file could not be prepared for sharing."));
    }
    // Without this the folder would be removed when the local object goes out of scope, before the
    // file is written.
    folder.setAutoRemove(false);
    if (!QFile::setPermissions(folder.path(), kOwnerOnlyFolder))
        throw AppException(QStringLiteral("The file could not be prepared for sharing."));
    return folder.path();
}

} // namespace

QString FileShareService::writeShareFile(const QString &fileName, const std::function<bool(QIODevice &)> &write)
{
    if (!isPlainFileName(fileName))
        throw AppException(QStringLiteral("The file name \"%1\" cannot be used.").arg(fileName));
    const QString path = newShareFolder() + QLatin1Char('/') + fileName;
    QSaveFile file(path);
    // The order matters: each step runs only if the one before it succeeded. When the writer
    // returns false, commit() is skipped and QSaveFile discards its temporary file. Permissions
    // come last because the final path exists only after the commit.
    const bool written = file.open(QIODevice::WriteOnly) && write(file) && file.commit()
        && QFile::setPermissions(path, kOwnerOnlyFile);
    if (!written) {
        qDebug() << "Share file could not be written:" << path << file.errorString();
        throw AppException(QStringLiteral("The file could not be prepared for sharing."));
    }
    return QDir::toNativeSeparators(path);
}

QCoro::Task<QString> FileShareService::createTempShareFile(QString fileName, QByteArray bytes)
{
    // A short write counts as failure: 900 of 1000 bytes gives false, and nothing is committed.
    co_return writeShareFile(fileName, [&bytes](QIODevice &file) { return file.write(bytes) == bytes.size(); });
}

QCoro::Task<> FileShareService::shareBytes(QByteArray bytes, QString fileName, std::optional<QString> subject,
                                           std::optional<QString> text)
{
    const QString path = co_await createTempShareFile(fileName, bytes);
    // Drops this coroutine's hold on the data, so a large file need not stay in memory while the
    // dialog is awaited.
    bytes = {};
    if (!shareSheet())
        throw AppException(QStringLiteral("Sharing files is not available here."));
    ShareRequest request{path, fileName, std::move(subject), std::move(text)};
    QCoro::Task<> offering = shareSheet()(std::move(request));
    co_await std::move(offering);
}

// Writes and checks nothing itself; the path goes to the share function as given, without subject
// or text.
QCoro::Task<> FileShareService::shareFile(QString path, QString fileName)
{
    if (!shareSheet())
        throw AppException(QStringLiteral("Sharing files is not available here."));
    ShareRequest request{std::move(path), std::move(fileName), std::nullopt, std::nullopt};
    QCoro::Task<> offering = shareSheet()(std::move(request));
    co_await std::move(offering);
}

// Replaces the earlier function; an empty one makes later shares throw.
void FileShareService::setShareSheet(ShareSheet sheet)
{
    shareSheet() = std::move(sheet);
}

} // namespace kestrel
