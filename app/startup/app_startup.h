#pragma once

#include <QCoroTask>

namespace kestrel {

// The start of the app module before its root is built, in its fixed order: the identity provider
// with its restored sign-in, the backend client (bounded; a failure is left to the start-up gate),
// the local store, the notification service, then three background tasks that nobody waits for.
class AppStartup {
public:
    // Fails when the identity provider, the local store or the notification service cannot start.
    static QCoro::Task<> run();
};

} // namespace kestrel
