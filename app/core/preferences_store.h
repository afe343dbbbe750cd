#pragma once

#include <QSettings>

#include <memory>

namespace kestrel {

// The key-value preferences file (INI) in the app data folder. Holds no secrets: tokens and access
// codes go to the credential store.
class PreferencesStore {
public:
    static QString filePath();
    static std::unique_ptr<QSettings> open();
    // Writes pending changes to disk; throws AppException when the file cannot be written.
    static void commit(QSettings &settings);
};

} // namespace kestrel
