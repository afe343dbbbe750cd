#pragma once

#include <QString>

namespace kestrel {

// The per-user folder of the program's own files: the preferences file and the reminder schedule.
class AppDataFolder {
public:
    // Created on first use; "<user data folder>/KestrelSA" unless a folder was set.
    static QString path();
    // Points every local file at another folder (tests); an empty text restores the default.
    static void setPath(const QString &folder);
    static QString filePath(const QString &fileName);
};

} // namespace kestrel
