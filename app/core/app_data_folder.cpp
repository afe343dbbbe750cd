#include "app/core/app_data_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace kestrel {

namespace {

QString &overridden()
{
    static QString folder;
    return folder;
}

} // namespace

QString AppDataFolder::path()
{
    // Our own folder name: the host sets no organisation or application name for Qt to use.
    const QString folder = overridden().isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/KestrelSA")
        : overridden();
    QDir().mkpath(folder);
    return folder;
}

void AppDataFolder::setPath(const QString &folder)
{
    overridden() = folder;
}

QString AppDataFolder::filePath(const QString &fileName)
{
    return path() + QLatin1Char('/') + fileName;
}

} // namespace kestrel
