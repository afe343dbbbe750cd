#include "app/settings/settings_notifier.h"

#include "app/core/app_exception.h"
#include "app/core/dashboard_refresh.h"
#include "app/core/detach.h"
#include "app/core/preferences_store.h"
#include "app/core/signal_wait.h"
#include "app/settings/company_settings_service.h"
#include "app/desktop/notification_service.h"
#include "app/settings/settings_cache.h"
#include "app/core/supabase_service.h"

#include <QJsonDocument>
#include <QPointer>
#include <QScopeGuard>

namespace kestrel {

namespace {

std::optional<QString> currentUserId()
{
    const std::optional<supabase::User> user = SupabaseService::currentUser();
    return user ? std::optional<QString>(user->id) : std::nullopt;
}

QString currentUserKey()
{
    return SettingsCache::userKey(currentUserId());
}

// The local part of the e-mail address, trimmed; empty without an address.
QString emailLocalPart(const QString &email)
{
    return email.section(QLatin1Char('@'), 0, 0).trimmed();
}

// Flag writes whose failure only means the next load tries again (or does not need to).
void setDirtyQuietly(const QString &user, bool dirty)
{
    try {
        SettingsCache::setDirty(user, dirty);
    } catch (...) {
    }
}

void setFundsDirtyQuietly(const QString &user, bool dirty)
{
    try {
        SettingsCache::setFundsDirty(user, dirty);
    } catch (...) {
    }
}

// What the backend held when this computer last read or wrote it, kept with the company it
// belongs to, so a save that waited for the backend still sends only what changed.
QString heldKey(const QString &user)
{
    return QStringLiteral("company_settings_held_") + user;
}

void rememberHeld(const QString &user, const QString &companyId, const CompanySettings &held)
{
    try {
        const QJsonObject entry{{QStringLiteral("company_id"), companyId}, {QStringLiteral("row"), held.toRow()}};
        const auto store = PreferencesStore::open();
        store->setValue(heldKey(user), QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)));
        PreferencesStore::commit(*store);
    } catch (...) {
        // Without it the next push after a restart sends the whole record.
    }
}

std::optional<CompanySettings> recallHeld(const QString &user, const QString &companyId)
{
    try {
        const QJsonObject entry =
            QJsonDocument::fromJson(PreferencesStore::open()->value(heldKey(user)).toString().toUtf8()).object();
        if (entry.value(QStringLiteral("company_id")).toString() != companyId)
            return std::nullopt;
        return CompanySettings::fromRow(entry.value(QStringLiteral("row")).toObject());
    } catch (...) {
        return std::nullopt;
    }
}

void forgetHeld(const QString &user)
{
    try {
        const auto store = PreferencesStore::open();
        store->remove(heldKey(user));
        PreferencesStore::commit(*store);
    } catch (...) {
    }
}

} // namespace

SettingsNotifier::SettingsNotifier(QObject *parent)
    : QObject(parent)
{
    detach(load(), this);
    m_authConnection = SupabaseService::authStateChanges(
        this, [this](supabase::AuthChangeEvent event, const std::optional<supabase::Session> &) { onAuthEvent(event); });
}

SettingsNotifier::~SettingsNotifier()
{
    dispose();
}

void SettingsNotifier::dispose()
{
    QObject::disconnect(m_authConnection);
    m_authConnection = {};
}

void SettingsNotifier::setState(const CompanySettings &settings, Origin origin, std::optional<QString> user)
{
    m_origin = origin;
    m_stateUser = std::move(user);
    if (settings == m_state)
        return;
    m_state = settings;
    Q_EMIT changed();
}

void SettingsNotifier::onAuthEvent(supabase::AuthChangeEvent event)
{
    switch (event) {
    case supabase::AuthChangeEvent::SignedOut:
        SupabaseService::clearCompanyIdCache();
        m_held.reset();
        ++m_loadSequence; // a load still waiting belongs to the user who left
        setState(CompanySettings{}, Origin::Default, std::nullopt);
        break;
    case supabase::AuthChangeEvent::SignedIn:
    case supabase::AuthChangeEvent::TokenRefreshed:
        SupabaseService::clearCompanyIdCache();
        detach(load(), this);
        break;
    default:
        break;
    }
}

QCoro::Task<> SettingsNotifier::reload()
{
    co_await load();
}

QCoro::Task<> SettingsNotifier::load()
{
    QPointer<SettingsNotifier> self(this);
    const quint64 sequence = ++m_loadSequence;
    const quint64 settingsGeneration = m_settingsGeneration;
    const quint64 fundsGeneration = m_fundsGeneration;
    const std::optional<supabase::User> backendUser = SupabaseService::currentUser();
    const QString user = SettingsCache::userKey(backendUser ? std::optional<QString>(backendUser->id) : std::nullopt);
    const auto unchangedByUser = [&] {
        return settingsGeneration == m_settingsGeneration && fundsGeneration == m_fundsGeneration;
    };

    // Another user's record is never shown, nor used to fill this user's gaps.
    if (m_stateUser && *m_stateUser != user)
        setState(CompanySettings{}, Origin::Default, std::nullopt);

    const SettingsCache::Snapshot local = SettingsCache::read(user);
    if (local.record)
        setState(*local.record, Origin::Cache, user);

    if (!backendUser)
        co_return;

    try {
        const std::optional<QString> companyId =
            co_await SupabaseService::getOrCreateCompanyId(emailLocalPart(backendUser->email));
        if (!self || !companyId)
            co_return;

        // Only a record read from the cache or saved by the user goes over the backend's: an
        // unreadable cache leaves the default record here, which must never replace real settings.
        const bool trustworthy = (m_origin == Origin::Cache || m_origin == Origin::Saved) && m_stateUser == user;
        bool unsent = false;
        if (local.dirty && unchangedByUser()) {
            if (trustworthy) {
                if (!m_held || m_heldCompany != *companyId) {
                    if (std::optional<CompanySettings> held = recallHeld(user, *companyId)) {
                        m_held = std::move(held);
                        m_heldCompany = *companyId;
                    }
                }
                const bool pushed = co_await pushSettingsInTurn(m_state, *companyId);
                if (!self)
                    co_return;
                if (pushed && unchangedByUser())
                    setDirtyQuietly(user, false);
                unsent |= !pushed;
            } else {
                setDirtyQuietly(user, false); // the unsent record is gone; nothing left to send
            }
        }
        if (local.fundsDirty && unchangedByUser()) {
            if (trustworthy) {
                bool written = true;
                try {
                    co_await writeFundsInTurn(m_state, *companyId);
                } catch (...) {
                    written = false;
                }
                if (!self)
                    co_return;
                if (written && unchangedByUser())
                    setFundsDirtyQuietly(user, false);
                unsent |= !written;
            } else {
                setFundsDirtyQuietly(user, false);
            }
        }
        // What the backend holds is older than the local record until the push gets through.
        if (unsent)
            co_return;

        const std::optional<CompanySettingsService::Fetched> fetched =
            co_await CompanySettingsService::fetchWithHeld(*companyId, m_state);
        if (!self || !fetched)
            co_return;
        // A newer load, a change by the user or another sign-in wins over this answer.
        if (sequence != m_loadSequence || !unchangedByUser() || currentUserKey() != user)
            co_return;
        // Not while a push runs: the rows may have been read before it landed.
        if (!m_pushing) {
            m_held = fetched->held;
            m_heldCompany = *companyId;
            rememberHeld(user, *companyId, fetched->held);
        }
        const CompanySettings stored = fetched->record;
        setState(stored, Origin::Backend, user);
        SettingsCache::write(user, stored);
        co_await NotificationService::syncAllReminders(stored);
    } catch (...) {
        // Backend trouble: the state keeps what the cache gave; the flags bring the next load back.
    }
}

QCoro::Task<bool> SettingsNotifier::save(CompanySettings settings)
{
    QPointer<SettingsNotifier> self(this);
    const quint64 generation = ++m_settingsGeneration;
    const std::optional<QString> userId = currentUserId();
    const QString user = SettingsCache::userKey(userId);
    setState(settings, Origin::Saved, user);
    SettingsCache::write(user, settings);
    setDirtyQuietly(user, true);
    if (!userId)
        co_return true;

    bool pushed = false;
    try {
        const std::optional<QString> companyId = co_await SupabaseService::getOrCreateCompanyId(settings.companyName);
        if (!self || !companyId)
            co_return false;
        pushed = co_await pushSettingsInTurn(settings, *companyId);
        co_await NotificationService::syncAllReminders(settings);
        // A later save keeps the flag until its own push got through.
        if (pushed && self && generation == m_settingsGeneration)
            setDirtyQuietly(user, false);
    } catch (...) {
        // The dirty flag stays set: the next load sends the record.
    }
    DashboardRefresh::ping(QStringLiteral("settings_saved"));
    co_return pushed;
}

QCoro::Task<> SettingsNotifier::setTheme(QString themeId)
{
    // Built before the await: g++ 12 destroys an aggregate built in an awaiting statement twice.
    const CompanySettings record = m_state.copyWith({.themeId = themeId});
    co_await save(record);
}

QCoro::Task<> SettingsNotifier::setDefaultDocTemplate(QString templateId)
{
    const CompanySettings record = m_state.copyWith({.defaultDocTemplateId = templateId});
    co_await save(record);
}

QCoro::Task<> SettingsNotifier::saveCashDeposit(double amount)
{
    if (amount < 0)
        throw AppException(QStringLiteral("Cash deposit cannot be negative"));
    const CompanySettings record = m_state.copyWith({.cashDeposit = amount});
    co_await saveFunds(record, QStringLiteral("cash_deposit_saved"));
}

QCoro::Task<> SettingsNotifier::setInitialBalance(double amount)
{
    if (m_state.initialBalanceLocked)
        throw AppException(QStringLiteral("Initial balance has already been set and is locked"));
    if (amount < 0)
        throw AppException(QStringLiteral("Initial balance cannot be negative"));
    const CompanySettings record = m_state.copyWith({.startingBalance = amount, .initialBalanceLocked = true});
    co_await saveFunds(record, QStringLiteral("initial_balance_saved"));
}

QCoro::Task<> SettingsNotifier::saveFunds(CompanySettings record, QString reason)
{
    QPointer<SettingsNotifier> self(this);
    const quint64 generation = ++m_fundsGeneration;
    const std::optional<QString> userId = currentUserId();
    const QString user = SettingsCache::userKey(userId);
    setState(record, Origin::Saved, user);
    SettingsCache::write(user, record);
    if (!userId)
        co_return;

    try {
        const std::optional<QString> companyId = co_await SupabaseService::getOrCreateCompanyId(record.companyName);
        if (!self || !companyId)
            co_return;
        co_await writeFundsInTurn(record, *companyId);
        if (self && generation == m_fundsGeneration)
            SettingsCache::setFundsDirty(user, false);
    } catch (...) {
        setFundsDirtyQuietly(user, true);
    }
    DashboardRefresh::ping(reason);
}

void SettingsNotifier::clearLocalSettings()
{
    SettingsCache::clear(currentUserKey());
    forgetHeld(currentUserKey());
}

QCoro::Task<bool> SettingsNotifier::acquirePush()
{
    QPointer<SettingsNotifier> self(this);
    // Waiting on our own signal: a bare qCoro wait would never resume if we are deleted meanwhile.
    while (self && m_pushing)
        co_await waitForSignal(this, &SettingsNotifier::pushFinished);
    if (!self)
        co_return false;
    m_pushing = true;
    co_return true;
}

void SettingsNotifier::releasePush()
{
    m_pushing = false;
    Q_EMIT pushFinished();
}

QCoro::Task<bool> SettingsNotifier::pushSettingsInTurn(CompanySettings settings, QString companyId)
{
    if (!co_await acquirePush())
        co_return false;
    // Released on every way out, a throwing push included, or the next writer would wait forever.
    const auto release = qScopeGuard([self = QPointer<SettingsNotifier>(this)] {
        if (self)
            self->releasePush();
    });
    QPointer<SettingsNotifier> self(this);
    bool pushed = false;
    if (m_held && m_heldCompany == companyId) {
        const QStringList columns = CompanySettingsService::changedColumns(*m_held, settings);
        pushed = true;
        if (!columns.isEmpty())
            pushed = co_await CompanySettingsService::pushColumns(settings, columns, companyId);
    } else {
        pushed = co_await CompanySettingsService::pushSettings(settings, companyId);
    }
    if (!self)
        co_return pushed;
    if (pushed) {
        m_held = settings;
        m_heldCompany = companyId;
        rememberHeld(currentUserKey(), companyId, settings);
    }
    co_return pushed;
}

QCoro::Task<> SettingsNotifier::writeFundsInTurn(CompanySettings settings, QString companyId)
{
    if (!co_await acquirePush())
        co_return;
    const auto release = qScopeGuard([self = QPointer<SettingsNotifier>(this)] {
        if (self)
            self->releasePush();
    });
    co_await CompanySettingsService::writeFunds(std::move(settings), std::move(companyId));
}

} // namespace kestrel
