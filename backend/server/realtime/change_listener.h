#pragma once

#include "backend/server/realtime/change_event.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace kestrel::backend {

class PgConnection;
class PgPool;

// Listens for the change-capture triggers' notifications on a connection of its own, in its own
// thread, and hands each change on in commit order. When the database goes away it reconnects with
// a growing pause.
class ChangeListener : public QObject {
    Q_OBJECT
public:
    using Deliver = std::function<void(std::shared_ptr<const ChangeEvent>)>;

    ChangeListener(const PgPool &pool, Deliver deliver);
    ~ChangeListener() override;

    // Call in the listener's thread (queued).
    Q_INVOKABLE void start();

    static constexpr const char *kChannel = "kestrel_realtime";

private:
    void connectNow();
    void readNotifications();
    void dropConnection(const QString &reason);
    void handlePayload(const QByteArray &payload);

    const PgPool &m_pool;
    Deliver m_deliver;
    std::unique_ptr<PgConnection> m_connection;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_retry = nullptr;
    int m_retryMs = 0;
};

} // namespace kestrel::backend
