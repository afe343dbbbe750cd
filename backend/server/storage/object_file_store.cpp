/*
 * Keeps object bodies as files below one root, with a folder for each bucket and a file for each
 * object id and version. A body gets there in one of two ways: write saves bytes already in
 * memory, while openSpool hands out a temporary file that adopt later renames into place. write,
 * adopt, read and remove get their path from filePath and stop when it is empty, so an unset root
 * or a bad id touches no file. The root path is the only state.
 */
#include "backend/server/storage/object_file_store.h"

#include "backend/server/core/body_spool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

#include <cstdio>

namespace kestrel::backend {

namespace {

// The length admits only the dashed form without braces, which QUuid would also accept. The
// all-zero UUID is refused as null.
bool isUuid(const QString &text)
{
    return text.size() == 36 && !QUuid::fromString(text).isNull();
}

// The bucket's folder: its id when that is plainly safe, else the id's bytes in hex.
QString bucketFolder(const QString &bucketId)
{
    // Dots and slashes are outside the pattern, so an id such as ".." is never used as a folder
    // name. The id "a b" becomes "x612062".
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (plain.match(bucketId).hasMatch())
        return bucketId;
    return QStringLiteral("x") + QString::fromLatin1(bucketId.toUtf8().toHex());
}

constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// A folder needs the execute bit as well, or its owner could not open the files in it.
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerFile | QFileDevice::ExeOwner;

// Makes the folders from root down to folder, each readable by the owner alone; folders that exist
// already are narrowed too, so a store written by an older build is closed on its next write.
bool makePrivateFolders(const QString &root, const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    const QString rootPath = QDir(root).absolutePath();
    // Walks upwards and narrows the root as well, since the permissions are set before the test.
    // The length comparison ends the walk when folder does not lie below root and the paths never
    // become equal.
    for (QString path = QDir(folder).absolutePath();; path = QFileInfo(path).absolutePath()) {
        if (!QFile::setPermissions(path, kOwnerFolder))
            return false;
        if (path == rootPath || path.size() <= rootPath.size())
            break;
    }
    return true;
}

} // namespace

ObjectFileStore::ObjectFileStore(QString root)
    : m_root(std::move(root))
{
}

// Ids are put in lower case, so either spelling of a UUID leads to the same file.
QString ObjectFileStore::filePath(const QString &bucketId, const QString &objectId, const QString &version) const
{
    if (!isConfigured() || !isUuid(objectId) || !isUuid(version))
        return {};
    return QDir(m_root).filePath(bucketFolder(bucketId) + QLatin1Char('/') + objectId.toLower() + QLatin1Char('.') +
                                 version.toLower());
}

bool ObjectFileStore::write(const QString &bucketId, const QString &objectId, const QString &version,
                            const QByteArray &bytes) const
{
    const QString path = filePath(bucketId, objectId, version);
    // The path is tested first, so a bad id does not leave new folders behind.
    if (path.isEmpty() || !makePrivateFolders(m_root, QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile collects the bytes in a temporary file, and commit renames it to path; until then
    // nothing appears under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Owner only, whatever the umask: the bodies are the companies' documents.
    if (!file.setPermissions(kOwnerFile)) {
        file.cancelWriting();
        return false;
    }
    // A short write, as on a full disk, must cancel, or commit could put a truncated body in
    // place.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::shared_ptr<BodySpool> ObjectFileStore::openSpool(const QString &bucketId) const
{
    if (!isConfigured())
        return nullptr;
    // The spool goes in the bucket's own folder because adopt accepts it only from there.
    const QString folder = QDir(m_root).filePath(bucketFolder(bucketId));
    if (!makePrivateFolders(m_root, folder))
        return nullptr;
    // Never a UUID.version name, so a spool is never taken for a body.
    auto spool = std::make_shared<BodySpool>(folder + QStringLiteral("/.upload-") + QUuid::createUuid().toString(QUuid::Id128));
    return spool->isOpen() ? spool : nullptr;
}

bool ObjectFileStore::adopt(BodySpool &spool, const QString &bucketId, const QString &objectId, const QString &version) const
{
    const QString path = filePath(bucketId, objectId, version);
    // A spool opened for another bucket is refused. Staying in one folder keeps the rename on one
    // file system, where it moves the name without copying bytes.
    if (path.isEmpty() || QFileInfo(path).absolutePath() != QFileInfo(spool.path()).absolutePath())
        return false;
    if (::rename(QFile::encodeName(spool.path()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    // Called only after the rename has succeeded; when adopt returns false, the spool has not been
    // released.
    spool.release();
    return true;
}

std::optional<QByteArray> ObjectFileStore::read(const QString &bucketId, const QString &objectId,
                                                const QString &version) const
{
    // An empty body comes back as an empty array, while nothing means a bad id or a file that
    // could not be opened.
    const QString path = filePath(bucketId, objectId, version);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

void ObjectFileStore::remove(const QString &bucketId, const QString &objectId, const QString &version) const
{
    // A file that is already gone is not reported, so removing twice does no harm.
    const QString path = filePath(bucketId, objectId, version);
    if (!path.isEmpty())
        QFile::remove(path);
}

} // namespace kestrel::backend
