#pragma once

#include "app/core/refresh_reason_filter.h"

#include <QObject>
#include <QString>

#include <functional>

namespace kestrel {

// The in-app refresh bus. Services announce a stored change with a reason such as "quote_saved";
// screens that summarise data listen and reload. A reason reaches the listeners present when it was
// sent, in a later turn of the event loop, in the order sent; nothing is kept for later listeners.
class DashboardRefresh {
public:
    using Listener = std::function<void(const QString &reason)>;

    static void ping(const QString &reason);

    // Listens until `context` is destroyed or `unlisten` is called with the returned id.
    static int listen(QObject *context, Listener listener, RefreshReasonFilter filter = {});
    static void unlisten(int id);
};

} // namespace kestrel
