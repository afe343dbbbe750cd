/*
 * Keeps a local copy of each user's company settings in the preferences store, with two flags for
 * changes marked dirty. userKey() gives the user part that the other methods expect, and the key
 * builders put a prefix before it. Record and flags are written separately, so write() leaves the
 * flags as they are.
 */
#include "app/settings/settings_cache.h"

#include "app/core/preferences_store.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace kestrel {

namespace {

void setFlag(const QString &key, bool value)
{
    const auto store = PreferencesStore::open();
    store->setValue(key, value);
    PreferencesStore::commit(*store);
}

} // namespace

QString SettingsCache::userKey(const std::optional<QString> &userId)
{
    // An absent and an empty id share one slot: both give "anon", and so the record key
    // "company_settings_v1_anon".
    return userId && !userId->isEmpty() ? *userId : QStringLiteral("anon");
}

QString SettingsCache::recordKey(const QString &user)
{
    return QStringLiteral("company_settings_v1_") + user;
}

QString SettingsCache::dirtyKey(const QString &user)
{
    return QStringLiteral("company_settings_dirty_") + user;
}

QString SettingsCache::fundsDirtyKey(const QString &user)
{
    return QStringLiteral("company_settings_funds_dirty_") + user;
}

SettingsCache::Snapshot SettingsCache::read(const QString &user)
{
    Snapshot snapshot;
    try {
        const auto store = PreferencesStore::open();
        // The flags are read before the record, so a missing or malformed record still returns
        // them. A flag never stored reads as false.
        snapshot.dirty = store->value(dirtyKey(user), false).toBool();
        snapshot.fundsDirty = store->value(fundsDirtyKey(user), false).toBool();
        const QString text = store->value(recordKey(user)).toString();
        if (text.isEmpty())
            return snapshot;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return snapshot;
        snapshot.record = CompanySettings::fromRow(document.object());
    } catch (...) {
        // An unreadable cache is as good as none; the flags read so far stay.
    }
    return snapshot;
}

void SettingsCache::write(const QString &user, const CompanySettings &record)
{
    const auto store = PreferencesStore::open();
    // Stored as compact JSON text, the form read() parses back; anything but a JSON object is
    // ignored there.
    store->setValue(recordKey(user), QString::fromUtf8(QJsonDocument(record.toRow()).toJson(QJsonDocument::Compact)));
    PreferencesStore::commit(*store);
}

void SettingsCache::setDirty(const QString &user, bool dirty)
{
    setFlag(dirtyKey(user), dirty);
}

void SettingsCache::setFundsDirty(const QString &user, bool dirty)
{
    setFlag(fundsDirtyKey(user), dirty);
}

void SettingsCache::clear(const QString &user)
{
    // The removals share one store and one commit. The last key is fixed, whichever user is
    // cleared.
    const auto store = PreferencesStore::open();
    store->remove(recordKey(user));
    store->remove(dirtyKey(user));
    store->remove(fundsDirtyKey(user));
    store->remove(QStringLiteral("company_settings_v1_last"));
    PreferencesStore::commit(*store);
}

} // namespace kestrel
