/*
 * Opens the INI file in the app data folder as a QSettings that the caller owns, and turns a
 * failed write into an exception, since QSettings itself only records a status.
 */
#include "app/core/preferences_store.h"

#include "app/core/app_data_folder.h"
#include "app/core/app_exception.h"

#include <QDebug>

namespace kestrel {

QString PreferencesStore::filePath()
{
    return AppDataFolder::filePath(QStringLiteral("preferences.ini"));
}

std::unique_ptr<QSettings> PreferencesStore::open()
{
    return std::make_unique<QSettings>(filePath(), QSettings::IniFormat);
}

void PreferencesStore::commit(QSettings &settings)
{
    // The status tells about the write only once sync() has run.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        qDebug() << "Preferences file could not be written:" << settings.fileName() << settings.status();
        throw AppException(QStringLiteral("Local settings could not be saved."));
    }
}

} // namespace kestrel
