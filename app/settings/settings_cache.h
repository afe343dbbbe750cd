#pragma once

#include "app/settings/company_settings.h"

#include <QString>

#include <optional>

namespace kestrel {

// The local copy of a user's company settings in the preferences file, with the two flags that
// say a save has not reached the backend yet. USER is the backend user id, or "anon".
class SettingsCache {
public:
    struct Snapshot {
        bool dirty = false;
        bool fundsDirty = false;
        // Only a cache that decodes into a whole record; anything else reads as none.
        std::optional<CompanySettings> record;
    };

    static QString userKey(const std::optional<QString> &userId);

    static QString recordKey(const QString &user);
    static QString dirtyKey(const QString &user);
    static QString fundsDirtyKey(const QString &user);

    // Never throws: what could not be read stays at its default.
    static Snapshot read(const QString &user);
    // Throws AppException when the preferences file cannot be written.
    static void write(const QString &user, const CompanySettings &record);
    static void setDirty(const QString &user, bool dirty);
    static void setFundsDirty(const QString &user, bool dirty);
    // Removes the user's record and flags and the legacy "company_settings_v1_last".
    static void clear(const QString &user);
};

} // namespace kestrel
