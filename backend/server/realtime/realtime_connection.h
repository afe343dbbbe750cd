#pragma once

#include "backend/server/core/api_request.h"
#include "backend/server/core/caller.h"
#include "backend/server/realtime/change_access.h"
#include "backend/server/realtime/change_event.h"
#include "backend/server/realtime/phoenix_serializer.h"
#include "backend/server/realtime/postgres_binding.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QThreadPool;
class QWebSocket;

namespace kestrel::backend {

struct ServerContext;

// One client socket speaking the channel protocol: joins, heartbeats, token updates, leaves, and
// the change pushes for its channels, delivered in the order the changes were committed.
class RealtimeConnection : public QObject {
    Q_OBJECT
public:
    // keyCaller: who the project key in the URL names; request: the upgrade request, for SQL's
    // request settings.
    RealtimeConnection(std::unique_ptr<QWebSocket> socket, PhoenixSerializer serializer, ServerContext &context,
                       QThreadPool &workers, Caller keyCaller, ApiRequest request, QObject *parent);
    ~RealtimeConnection() override;

    void enqueue(const std::shared_ptr<const ChangeEvent> &change);

signals:
    void closed();

private:
    struct Channel {
        QJsonValue joinRef;
        Caller caller;
        std::vector<PostgresBinding> bindings;
        std::unique_ptr<QTimer> expiry;
    };

    void receive(const QString &text);
    void join(const PhoenixMessage &message);
    void updateToken(const PhoenixMessage &message);
    void leave(const PhoenixMessage &message);

    // The caller a join or token message names, or a reason worded as the hosted service words it.
    std::optional<Caller> callerFor(const QJsonValue &token, QString *reason) const;
    void watchExpiry(const QString &topic, Channel &channel);
    void closeChannel(const QString &topic, const QString &message);

    void reply(const PhoenixMessage &to, const QString &status, const QJsonObject &response);
    void push(const QString &topic, const QString &event, const QJsonValue &joinRef, const QJsonObject &payload);

    void runNext();
    void finish(const std::vector<ChangeDelivery> &deliveries);

    std::unique_ptr<QWebSocket> m_socket;
    PhoenixSerializer m_serializer;
    ServerContext &m_context;
    QThreadPool &m_workers;
    Caller m_keyCaller;
    ApiRequest m_request;
    std::map<QString, Channel> m_channels;
    std::deque<std::shared_ptr<const ChangeEvent>> m_pending;
    bool m_busy = false;
    bool m_warnedBacklog = false;
};

} // namespace kestrel::backend
