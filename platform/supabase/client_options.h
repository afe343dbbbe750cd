#pragma once

#include <QString>

#include <chrono>

namespace kestrel::secrets {
class CredentialStore;
}

namespace kestrel::supabase {

struct ClientOptions {
    // Where the auth session is persisted; without a store the session lives in memory only.
    secrets::CredentialStore *credentialStore = nullptr;
    QString sessionStorageKey = QStringLiteral("supabase.auth.session");
    bool autoRefreshToken = true;
    // The bound of one request unless a call sets its own.
    std::chrono::milliseconds requestTimeout{30000};
};

} // namespace kestrel::supabase
