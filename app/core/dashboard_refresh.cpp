#include "app/core/dashboard_refresh.h"

#include <QCoreApplication>
#include <QMap>
#include <QPointer>

namespace kestrel {

namespace {

struct Subscription {
    QPointer<QObject> context;
    DashboardRefresh::Listener listener;
    RefreshReasonFilter filter;
};

// Ordered by id, so listeners hear a reason in the order they subscribed.
QMap<int, Subscription> &subscriptions()
{
    static QMap<int, Subscription> all;
    return all;
}

int nextId = 1;

void deliver(const QString &reason, const QList<int> &recipients)
{
    for (int id : recipients) {
        const auto found = subscriptions().constFind(id);
        if (found == subscriptions().constEnd() || found->context.isNull())
            continue;
        // A copy: the listener may unsubscribe itself while it runs.
        const Subscription subscription = *found;
        if (subscription.filter.accepts(reason))
            subscription.listener(reason);
    }
}

} // namespace

void DashboardRefresh::ping(const QString &reason)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (application == nullptr)
        return;
    // Only those listening now hear it, even if others subscribe before it is delivered.
    const QList<int> recipients = subscriptions().keys();
    if (recipients.isEmpty())
        return;
    QMetaObject::invokeMethod(
        application, [reason, recipients] { deliver(reason, recipients); }, Qt::QueuedConnection);
}

int DashboardRefresh::listen(QObject *context, Listener listener, RefreshReasonFilter filter)
{
    Q_ASSERT(context != nullptr);
    const int id = nextId++;
    subscriptions().insert(id, Subscription{context, std::move(listener), std::move(filter)});
    QObject::connect(context, &QObject::destroyed, [id] { unlisten(id); });
    return id;
}

void DashboardRefresh::unlisten(int id)
{
    subscriptions().remove(id);
}

} // namespace kestrel
