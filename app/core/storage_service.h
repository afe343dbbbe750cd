#pragma once

#include "platform/secrets/credential_store.h"

#include <QCoroTask>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

namespace kestrel {

// member_id, company_id, ref (the access code) and display_name of a signed-in companion member.
using CompanionSession = QMap<QString, QString>;

// The small local key-value store: the companion session and the progress of the two guided tours.
// Reads are synchronous from an in-memory copy filled by `initialize`; setters change the copy first,
// then the preferences file. The access code is a secret: it lives in the credential store, never in
// the preferences file.
class StorageService {
public:
    static QCoro::Task<> initialize();

    static std::optional<QString> getCompanionMemberId();
    static std::optional<CompanionSession> getCompanionSession();
    static QCoro::Task<> setCompanionSession(QString memberId, QString companyId, QString accessCode,
                                             QString displayName);
    static QCoro::Task<> clearCompanionSession();

    static bool isOwnerWalkthroughEnabled();
    static bool isCompanionWalkthroughEnabled();
    static bool isOwnerWalkthroughCompleted();
    static bool isCompanionWalkthroughCompleted();
    static int getOwnerWalkthroughStepIndex();
    static int getCompanionWalkthroughStepIndex();
    static QCoro::Task<> setOwnerWalkthroughEnabled(bool enabled);
    static QCoro::Task<> setOwnerWalkthroughProgress(bool completed, int stepIndex);
    static QCoro::Task<> setCompanionWalkthroughProgress(bool completed, int stepIndex);

    // Removes the companion session, `userName` and every "tip_dismissed_" key; the tour keys and the
    // settings cache stay.
    static QCoro::Task<> clearAllLocalData();

    // Where the access code is kept; the process's credential store (AppCredentials) unless one was set.
    static void setCredentialStore(std::shared_ptr<secrets::CredentialStore> store);
    // Forgets the file handle and the in-memory copy, as at process start.
    static void reset();
};

} // namespace kestrel
