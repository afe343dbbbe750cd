#pragma once

#include "app/settings/company_settings.h"
#include "platform/supabase/auth_change_event.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <optional>

namespace kestrel {

// The one observable holder of the current company settings. Loads them from the local cache of
// the signed-in backend user and from the backend, saves every change locally first and then to
// the backend, and keeps a save the backend did not take (dirty flags) for the next load.
class SettingsNotifier : public QObject {
    Q_OBJECT
public:
    // Starts with the default record, starts a load and listens to the backend's auth events.
    explicit SettingsNotifier(QObject *parent = nullptr);
    ~SettingsNotifier() override;

    const CompanySettings &state() const { return m_state; }

    // Cache, then backend. Backend failures are swallowed: they leave the flags for the next load.
    QCoro::Task<> reload();
    // Stores a whole record. A failed local save reaches the caller (after the state changed);
    // backend failures never do. The push sends only the columns that differ from what the backend
    // was last seen to hold, and nothing when none differ. True when the record reached the
    // backend (or there is no backend user to send it to); false when it waits on this computer
    // for a later push.
    QCoro::Task<bool> save(CompanySettings settings);
    QCoro::Task<> setTheme(QString themeId);
    QCoro::Task<> setDefaultDocTemplate(QString templateId);
    // Sets the total of the recorded deposits (not an increment). Throws AppException
    // "Cash deposit cannot be negative".
    QCoro::Task<> saveCashDeposit(double amount);
    // Sets the opening balance once and locks it. Throws AppException "Initial balance has already
    // been set and is locked" or "Initial balance cannot be negative".
    QCoro::Task<> setInitialBalance(double amount);

    // Removes the current user's cache and flags; the state stays.
    static void clearLocalSettings();

    // Stops listening to auth events; the holder keeps its state.
    void dispose();

Q_SIGNALS:
    void changed();
    void pushFinished();

private:
    // Where the state came from: only a record read from the cache or saved by the user is ever
    // pushed to the backend for a dirty flag.
    enum class Origin { Default, Cache, Backend, Saved };

    QCoro::Task<> load();
    QCoro::Task<> startLoad();
    void onAuthEvent(supabase::AuthChangeEvent event);
    void setState(const CompanySettings &settings, Origin origin, std::optional<QString> user);
    // Funds writes and settings pushes go one at a time, so an older record never lands last.
    // False when the holder was deleted while waiting for its turn.
    QCoro::Task<bool> acquirePush();
    void releasePush();
    QCoro::Task<bool> pushSettingsInTurn(CompanySettings settings, QString companyId);
    QCoro::Task<> writeFundsInTurn(CompanySettings settings, QString companyId);
    QCoro::Task<> saveFunds(CompanySettings record, QString reason);

    CompanySettings m_state;
    Origin m_origin = Origin::Default;
    // The USER whose settings the state is; none for the default record.
    std::optional<QString> m_stateUser;
    // Bumped by every change the user makes, so older backend answers never overwrite it and an
    // older push never clears the flag of a newer change.
    quint64 m_settingsGeneration = 0;
    quint64 m_fundsGeneration = 0;
    quint64 m_loadSequence = 0;
    bool m_pushing = false;
    QMetaObject::Connection m_authConnection;
    // What the backend held for this company when last read or written; none when unknown, and
    // then a push sends the whole record.
    std::optional<CompanySettings> m_held;
    QString m_heldCompany;
};

} // namespace kestrel
