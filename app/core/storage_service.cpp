/*
 * Keeps the session and tour values in memory, backed by the preferences file and, for the access
 * code, the credential store. initialize() fills the memory copy from both and has to run first:
 * before it the getters give their fallbacks and the setters change memory only. A stored member
 * id is of use only together with its code, so the session methods order their writes to the two
 * places around that pair. Failures of the credential store are logged and handled here, while a
 * failed write of the file reaches the caller as an exception.
 */
#include "app/core/storage_service.h"

#include "app/core/app_credentials.h"
#include "app/core/preferences_store.h"

#include <QDebug>
#include <QHash>
#include <QSettings>
#include <QVariant>

namespace kestrel {

namespace {

const QString kUserName = QStringLiteral("userName");
const QString kMemberId = QStringLiteral("companion_member_id");
const QString kCompanyId = QStringLiteral("companion_company_id");
const QString kRef = QStringLiteral("companion_ref");
const QString kDisplayName = QStringLiteral("companion_display_name");
const QString kOwnerEnabled = QStringLiteral("walkthrough_owner_enabled");
const QString kOwnerCompleted = QStringLiteral("walkthrough_owner_completed");
const QString kOwnerStep = QStringLiteral("walkthrough_owner_step_index");
const QString kCompanionEnabled = QStringLiteral("walkthrough_companion_enabled");
const QString kCompanionCompleted = QStringLiteral("walkthrough_companion_completed");
const QString kCompanionStep = QStringLiteral("walkthrough_companion_step_index");
const QString kTipDismissedPrefix = QStringLiteral("tip_dismissed_");

// The companion keys that the preferences file holds; the access code is not among them.
const QStringList kCompanionFileKeys = {kMemberId, kCompanyId, kDisplayName};

// One instance serves all the static methods. reset() drops the handle and the memory but keeps
// the credential store.
struct State {
    std::unique_ptr<QSettings> handle;
    QHash<QString, QVariant> memory; // a key with a null value: the store has none
    std::shared_ptr<secrets::CredentialStore> credentials;
};

// Built on first use, so it does not depend on the order in which globals are initialized.
State &state()
{
    static State instance;
    return instance;
}

// The store is looked up at each use and falls back to the shared one when none is set, so a store
// set later serves the next read or write.
secrets::CredentialStore &credentials()
{
    if (!state().credentials)
        state().credentials = AppCredentials::shared();
    return *state().credentials;
}

// A key that is absent and a key held with a null value both give none.
std::optional<QString> textOf(const QString &key)
{
    const QVariant value = state().memory.value(key);
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

bool flagOf(const QString &key, bool fallback)
{
    const QVariant value = state().memory.value(key);
    return value.isNull() ? fallback : value.toBool();
}

int numberOf(const QString &key)
{
    return state().memory.value(key, 0).toInt();
}

// A missing key is held as a null, not as an empty text, which textOf() would return as if it had
// been stored.
void loadText(QSettings &file, const QString &key)
{
    state().memory.insert(key, file.contains(key) ? QVariant(file.value(key).toString()) : QVariant());
}

void loadFlag(QSettings &file, const QString &key, bool fallback)
{
    state().memory.insert(key, file.value(key, fallback).toBool());
}

void loadNumber(QSettings &file, const QString &key)
{
    state().memory.insert(key, file.value(key, 0).toInt());
}

// Without an open handle the change stays in memory. The values share one commit; when that
// throws, the memory copy already holds the new values, because the setters change it first.
void writeToFile(const QList<std::pair<QString, QVariant>> &values)
{
    if (!state().handle)
        return;
    for (const auto &[key, value] : values)
        state().handle->setValue(key, value);
    PreferencesStore::commit(*state().handle);
}

// The access code from the credential store. Nothing when it holds none; unreadable when the store
// cannot be used, so the caller can tell "signed out" from "cannot tell".
struct StoredCode {
    bool readable = true;
    std::optional<QString> code;
};

// A failure of the store becomes readable = false instead of an exception, so initialize() can go
// on and fill the other values.
QCoro::Task<StoredCode> readAccessCode()
{
    StoredCode stored;
    try {
        stored.code = co_await credentials().read(kRef);
    } catch (const secrets::CredentialStoreException &error) {
        qDebug() << "Companion access code could not be read:" << error.what();
        stored.readable = false;
    }
    co_return stored;
}

// Reports a refused write as false, because setCompanionSession() decides by it whether the file
// may hold the session.
QCoro::Task<bool> keepAccessCode(QString code)
{
    bool kept = true;
    try {
        co_await credentials().write(kRef, code);
    } catch (const secrets::CredentialStoreException &error) {
        qDebug() << "Companion access code kept for this run only:" << error.what();
        kept = false;
    }
    co_return kept;
}

// A failure is only logged: the session has left the file by then, and a code left behind makes no
// session without a member id.
QCoro::Task<> forgetAccessCode()
{
    try {
        co_await credentials().remove(kRef);
    } catch (const secrets::CredentialStoreException &error) {
        qDebug() << "Companion access code could not be removed:" << error.what();
    }
}

} // namespace

QCoro::Task<> StorageService::initialize()
{
    if (!state().handle)
        state().handle = PreferencesStore::open();
    QSettings &file = *state().handle;

    StoredCode stored = co_await readAccessCode();
    // Older installations kept the code in the preferences file: move it to the credential store.
    if (file.contains(kRef)) {
        // The same form that setCompanionSession() stores: " ab12 " becomes "AB12".
        const QString legacy = file.value(kRef).toString().trimmed().toUpper();
        file.remove(kRef);
        PreferencesStore::commit(file);
        // A code already in the credential store wins over the one from the file. Otherwise the
        // old code serves this run, also after a failed read, and whether the store accepts it
        // does not matter here: a refused code simply lives in memory until the program ends.
        if (!stored.code) {
            stored = StoredCode{true, legacy};
            co_await keepAccessCode(legacy);
        }
    }

    // No wait lies between this clear and the end of the method, so other code on this thread
    // cannot see the copy half filled.
    state().memory.clear();
    loadText(file, kUserName);
    loadText(file, kMemberId);
    loadText(file, kCompanyId);
    state().memory.insert(kRef, stored.code ? QVariant(*stored.code) : QVariant());
    loadText(file, kDisplayName);
    // A new file therefore means that both tours are enabled, not completed and at step 0.
    loadFlag(file, kOwnerEnabled, true);
    loadFlag(file, kOwnerCompleted, false);
    loadNumber(file, kOwnerStep);
    loadFlag(file, kCompanionEnabled, true);
    loadFlag(file, kCompanionCompleted, false);
    loadNumber(file, kCompanionStep);

    // A stored session cannot act without its access code. When the credential store cannot be read
    // now, start signed out and leave the file alone, so the session returns once it can; when the
    // store has lost the code (it was kept in memory only), the session is over.
    if (state().memory.value(kMemberId).isNull() || stored.code)
        co_return;
    // Reached only with a member id and no code. Nulling the member id is what makes
    // getCompanionSession() give none; the other three go with it so that no part stays readable.
    for (const QString &key : {kMemberId, kCompanyId, kRef, kDisplayName})
        state().memory.insert(key, QVariant());
    if (stored.readable) {
        for (const QString &key : kCompanionFileKeys)
            file.remove(key);
        PreferencesStore::commit(file);
    }
}

std::optional<QString> StorageService::getCompanionMemberId()
{
    return textOf(kMemberId);
}

// The member id alone decides whether there is a session; another part that is missing becomes an
// empty text.
std::optional<CompanionSession> StorageService::getCompanionSession()
{
    const std::optional<QString> memberId = getCompanionMemberId();
    if (!memberId)
        return std::nullopt;
    return CompanionSession{
        {QStringLiteral("member_id"), *memberId},
        {QStringLiteral("company_id"), textOf(kCompanyId).value_or(QString())},
        {QStringLiteral("ref"), textOf(kRef).value_or(QString())},
        {QStringLiteral("display_name"), textOf(kDisplayName).value_or(QString())},
    };
}

// The texts are taken by value because the coroutine still needs them after its wait, when the
// caller's own may be gone. Memory changes before that wait, so a getter called meanwhile already
// sees the new session.
QCoro::Task<> StorageService::setCompanionSession(QString memberId, QString companyId, QString accessCode,
                                                  QString displayName)
{
    const QString code = accessCode.trimmed().toUpper();
    state().memory.insert(kMemberId, memberId);
    state().memory.insert(kCompanyId, companyId);
    state().memory.insert(kRef, code);
    state().memory.insert(kDisplayName, displayName);
    // With no file open the credential store is left alone too.
    if (!state().handle)
        co_return;

    // The code goes first: when the credential store cannot keep it, the session lasts for this run
    // only and the file keeps no part of it, so a restart never finds a session without its code.
    if (co_await keepAccessCode(code)) {
        writeToFile({{kMemberId, memberId}, {kCompanyId, companyId}, {kDisplayName, displayName}});
    } else {
        // Removing matters when an earlier session is in the file: the next start would otherwise
        // find that member's ids.
        for (const QString &key : kCompanionFileKeys)
            state().handle->remove(key);
        PreferencesStore::commit(*state().handle);
    }
}

QCoro::Task<> StorageService::clearCompanionSession()
{
    for (const QString &key : {kMemberId, kCompanyId, kRef, kDisplayName})
        state().memory.remove(key);
    if (!state().handle)
        co_return;
    for (const QString &key : kCompanionFileKeys)
        state().handle->remove(key);
    // Committed before the code is removed: when this throws, the credential store has not been
    // touched.
    PreferencesStore::commit(*state().handle);
    co_await forgetAccessCode();
}

bool StorageService::isOwnerWalkthroughEnabled()
{
    return flagOf(kOwnerEnabled, true);
}

bool StorageService::isCompanionWalkthroughEnabled()
{
    return flagOf(kCompanionEnabled, true);
}

bool StorageService::isOwnerWalkthroughCompleted()
{
    return flagOf(kOwnerCompleted, false);
}

bool StorageService::isCompanionWalkthroughCompleted()
{
    return flagOf(kCompanionCompleted, false);
}

int StorageService::getOwnerWalkthroughStepIndex()
{
    return numberOf(kOwnerStep);
}

int StorageService::getCompanionWalkthroughStepIndex()
{
    return numberOf(kCompanionStep);
}

// The write happens inside the coroutine, so its exception reaches only a caller who awaits the
// task.
QCoro::Task<> StorageService::setOwnerWalkthroughEnabled(bool enabled)
{
    state().memory.insert(kOwnerEnabled, enabled);
    writeToFile({{kOwnerEnabled, enabled}});
    co_return;
}

QCoro::Task<> StorageService::setOwnerWalkthroughProgress(bool completed, int stepIndex)
{
    state().memory.insert(kOwnerStep, stepIndex);
    state().memory.insert(kOwnerCompleted, completed);
    // Step and flag share one commit, so they are saved together.
    writeToFile({{kOwnerStep, stepIndex}, {kOwnerCompleted, completed}});
    co_return;
}

QCoro::Task<> StorageService::setCompanionWalkthroughProgress(bool completed, int stepIndex)
{
    state().memory.insert(kCompanionStep, stepIndex);
    state().memory.insert(kCompanionCompleted, completed);
    writeToFile({{kCompanionStep, stepIndex}, {kCompanionCompleted, completed}});
    co_return;
}

QCoro::Task<> StorageService::clearAllLocalData()
{
    state().memory.remove(kUserName);
    co_await clearCompanionSession();
    if (!state().handle)
        state().handle = PreferencesStore::open();
    QSettings &file = *state().handle;
    // Tip keys end in a varying part, so they are found by prefix among the file's keys.
    QStringList dismissedTips;
    for (const QString &key : file.allKeys()) {
        if (key.startsWith(kTipDismissedPrefix))
            dismissedTips.append(key);
    }
    file.remove(kUserName);
    for (const QString &key : dismissedTips)
        file.remove(key);
    PreferencesStore::commit(file);
}

// A null store makes the next use fall back to AppCredentials::shared().
void StorageService::setCredentialStore(std::shared_ptr<secrets::CredentialStore> store)
{
    state().credentials = std::move(store);
}

// Destroying the QSettings writes its pending changes. The credential store stays set, so a
// following initialize() finds the code again, as after a restart.
void StorageService::reset()
{
    state().handle.reset();
    state().memory.clear();
}

} // namespace kestrel
