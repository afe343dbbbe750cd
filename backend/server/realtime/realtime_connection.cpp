/*
 * Runs the channel protocol for one client socket and feeds it the database changes its channels
 * asked for. Incoming text is decoded and dispatched to handlers that create, update or erase
 * entries in m_channels, each with its own caller, bindings and expiry timer. Changes enter
 * through enqueue and wait in m_pending until runNext hands one to a worker, which works out the
 * deliveries; finish then pushes them and starts the next. m_busy links these steps and allows one
 * outstanding task per socket. Channel state is touched on the connection's side only, while
 * workers get views of it.
 */
#include "backend/server/realtime/realtime_connection.h"

#include "backend/server/core/jwt.h"
#include "backend/server/core/service.h"

#include <QJsonArray>
#include <QPointer>
#include <QThreadPool>
#include <QWebSocket>

namespace kestrel::backend {

namespace {

constexpr qsizetype kMaxChannels = 100;
constexpr qsizetype kMaxBindings = 100;
constexpr size_t kMaxBacklog = 10000;
constexpr qint64 kMaxFrameBytes = 1024 * 1024;
constexpr int kIdleTimeoutMs = 120 * 1000;
// 24 days is 2,073,600,000 ms, just under the 2,147,483,647 an int holds, so the cast to int in
// watchExpiry cannot overflow.
constexpr qint64 kLongestTimerMs = 24LL * 24 * 3600 * 1000;

const QString kTopicPrefix = QStringLiteral("realtime:");

} // namespace

RealtimeConnection::RealtimeConnection(std::unique_ptr<QWebSocket> socket, PhoenixSerializer serializer,
                                       ServerContext &context, QThreadPool &workers, Caller keyCaller,
                                       ApiRequest request, QObject *parent)
    : QObject(parent)
    , m_socket(std::move(socket))
    , m_serializer(serializer)
    , m_context(context)
    , m_workers(workers)
    , m_keyCaller(std::move(keyCaller))
    , m_request(std::move(request))
{
    m_socket->setMaxAllowedIncomingMessageSize(kMaxFrameBytes);
    m_socket->setMaxAllowedIncomingFrameSize(kMaxFrameBytes);
    auto *idle = new QTimer(this);
    idle->setSingleShot(true);
    idle->start(kIdleTimeoutMs);
    connect(idle, &QTimer::timeout, this, [this] {
        m_socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("heartbeat timeout"));
    });
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this, [this, idle](const QString &text) {
        // Any text message restarts the countdown, even one that receive then ignores, so a client
        // that sends something at least every 120 seconds stays connected.
        idle->start(kIdleTimeoutMs);
        receive(text);
    });
    connect(m_socket.get(), &QWebSocket::disconnected, this, &RealtimeConnection::closed);
}

RealtimeConnection::~RealtimeConnection()
{
    // Destroying an open socket closes it, which could otherwise emit closed from a half-destroyed
    // object.
    m_socket->disconnect(this);
}

void RealtimeConnection::receive(const QString &text)
{
    const auto message = m_serializer.decode(text.toUtf8());
    if (!message)
        return; // not a message of this protocol version; the client learns nothing from a reply
    if (message->topic == QLatin1String("phoenix")) {
        // Other events on this topic are dropped without a reply.
        if (message->event == QLatin1String("heartbeat"))
            reply(*message, QStringLiteral("ok"), {});
        return;
    }
    if (message->event == QLatin1String("phx_join"))
        join(*message);
    else if (message->event == QLatin1String("access_token"))
        updateToken(*message);
    else if (message->event == QLatin1String("phx_leave"))
        leave(*message);
    else if (m_channels.find(message->topic) == m_channels.end())
        reply(*message, QStringLiteral("error"), {{QStringLiteral("reason"), QStringLiteral("unmatched topic")}});
    // Broadcast and presence messages on a joined channel are not served here.
}

void RealtimeConnection::join(const PhoenixMessage &message)
{
    const auto refuse = [&](const QString &reason) {
        reply(message, QStringLiteral("error"), {{QStringLiteral("reason"), reason}});
    };
    if (!message.topic.startsWith(kTopicPrefix))
        return refuse(QStringLiteral("unmatched topic"));
    // Joining a topic again replaces its channel and adds none, so it is allowed even at the limit
    // of 100.
    if (m_channels.find(message.topic) == m_channels.end() && m_channels.size() >= kMaxChannels)
        return refuse(QStringLiteral("ChannelRateLimitReached: Too many channels"));

    QString reason;
    const auto caller = callerFor(message.payload.value(QStringLiteral("access_token")), &reason);
    if (!caller)
        return refuse(reason);

    const QJsonValue config = message.payload.value(QStringLiteral("config"));
    const QJsonValue entries = config.toObject().value(QStringLiteral("postgres_changes"));
    // A missing or null config or list is fine and yields a channel without bindings; only a wrong
    // type is refused.
    if ((!config.isUndefined() && !config.isNull() && !config.isObject()) ||
        (!entries.isUndefined() && !entries.isNull() && !entries.isArray()))
        return refuse(QStringLiteral("InvalidJoinPayload: config.postgres_changes must be a list"));
    if (entries.toArray().size() > kMaxBindings)
        return refuse(QStringLiteral("InvalidJoinPayload: too many postgres_changes entries"));

    // The channel is built completely before m_channels is touched, so a refused second join
    // leaves the earlier channel running.
    Channel channel;
    // A client that sends no join_ref is known by the ref of its join message. This value later
    // tells one join of a topic from the next.
    channel.joinRef = message.joinRef.isNull() ? message.ref : message.joinRef;
    channel.caller = *caller;
    QJsonArray echoed;
    for (const QJsonValue &entry : entries.toArray()) {
        auto binding = PostgresBinding::parse(entry, &reason);
        if (!binding)
            return refuse(QStringLiteral("Unable to subscribe to changes with given parameters: %1").arg(reason));
        // The reply repeats the client's entry with the id added; binding->entry itself stays as
        // sent.
        QJsonObject reply = binding->entry;
        reply.insert(QStringLiteral("id"), binding->id);
        echoed.append(reply);
        channel.bindings.push_back(std::move(*binding));
    }
    const bool listens = !channel.bindings.empty();
    // Copied out because channel is moved into the map before the push below needs it.
    const QJsonValue joinRef = channel.joinRef;
    // The timer's handler captures the topic and not the channel, so the move on the next step
    // does not invalidate it.
    watchExpiry(message.topic, channel);
    m_channels[message.topic] = std::move(channel);

    // The join reply goes out before the system message, so the client sees its join accepted
    // first.
    reply(message, QStringLiteral("ok"), {{QStringLiteral("postgres_changes"), echoed}});
    if (listens) {
        push(message.topic, QStringLiteral("system"), joinRef,
             {{QStringLiteral("extension"), QStringLiteral("postgres_changes")},
              {QStringLiteral("status"), QStringLiteral("ok")},
              {QStringLiteral("message"), QStringLiteral("Subscribed to PostgreSQL")},
              {QStringLiteral("channel"), message.topic.mid(kTopicPrefix.size())}});
    }
}

void RealtimeConnection::updateToken(const PhoenixMessage &message)
{
    const auto found = m_channels.find(message.topic);
    if (found == m_channels.end())
        return;
    const QJsonValue token = message.payload.value(QStringLiteral("access_token"));
    // A value that is not text reads as an empty string here.
    const QString text = token.toString();
    // No reply either way; an opaque project key or the same token changes nothing.
    if (text.startsWith(QLatin1String("sb_")) || text.toUtf8() == found->second.caller.token)
        return;
    QString reason;
    const auto caller = callerFor(token, &reason);
    // A token that fails verification ends the channel; it does not go on under the old caller.
    if (!caller)
        return closeChannel(message.topic, QStringLiteral("Received an invalid access token from client: %1").arg(reason));
    found->second.caller = *caller;
    // The new caller may have another exp claim, so the timer has to be set again.
    watchExpiry(message.topic, found->second);
}

void RealtimeConnection::leave(const PhoenixMessage &message)
{
    // Erasing also destroys the expiry timer. A topic that was never joined erases nothing and
    // still gets "ok".
    m_channels.erase(message.topic);
    reply(message, QStringLiteral("ok"), {});
}

// Settles whose rights a channel uses. Without a token, or with the project key itself as token,
// it is the caller fixed at connection time; otherwise the token must verify and its role must
// pass isRequestRole. On nullopt the reason is filled in, and the handlers send it to the client.
std::optional<Caller> RealtimeConnection::callerFor(const QJsonValue &token, QString *reason) const
{
    if (token.isUndefined() || token.isNull() || token.toString().isEmpty())
        return m_keyCaller;
    if (!token.isString()) {
        *reason = QStringLiteral("InvalidJWTToken: access_token must be text");
        return std::nullopt;
    }
    const QByteArray text = token.toString().toUtf8();
    if (text == m_keyCaller.token)
        return m_keyCaller;
    const jwt::Verified verified = jwt::verify(text, m_context.jwtSecret, m_context.nowSeconds(), m_context.options.clockSkewSeconds);
    if (!verified.ok()) {
        *reason = QStringLiteral("InvalidJWTToken: %1")
                      .arg(verified.failure == jwt::Failure::Expired ? QStringLiteral("Token has expired")
                                                                     : jwt::describe(verified.failure));
        return std::nullopt;
    }
    QString role = verified.claims.value(QStringLiteral("role")).toString();
    // A verified token without a role claim is treated as anon.
    if (role.isEmpty())
        role = QStringLiteral("anon");
    if (!isRequestRole(role)) {
        *reason = QStringLiteral("InvalidJWTToken: the token's role is not allowed");
        return std::nullopt;
    }
    return Caller{role, verified.claims, text, role == QLatin1String("authenticated")};
}

// Like the hosted service, a channel ends when the token it was joined with expires.
void RealtimeConnection::watchExpiry(const QString &topic, Channel &channel)
{
    // Dropped before the early returns, so a new token without exp does not inherit the old
    // token's deadline.
    channel.expiry.reset();
    const QJsonValue exp = channel.caller.claims.value(QStringLiteral("exp"));
    if (!exp.isDouble())
        return;
    // The skew extends the deadline just as verification tolerates it: exp 1000, skew 30 and now
    // 970 leave 60 seconds, or 60000 ms.
    const qint64 remainingMs = (static_cast<qint64>(exp.toDouble()) + m_context.options.clockSkewSeconds - m_context.nowSeconds()) * 1000;
    if (remainingMs > kLongestTimerMs)
        return;
    channel.expiry = std::make_unique<QTimer>();
    channel.expiry->setSingleShot(true);
    // closeChannel destroys the channel and with it this timer. Queuing the call lets the timeout
    // signal finish before its sender is deleted.
    connect(channel.expiry.get(), &QTimer::timeout, this, [this, topic] {
        closeChannel(topic, QStringLiteral("Token has expired 0 seconds ago"));
    }, Qt::QueuedConnection);
    // A deadline already reached gives 0, so the channel closes on a coming pass of the event
    // loop.
    channel.expiry->start(static_cast<int>(std::max<qint64>(remainingMs, 0)));
}

void RealtimeConnection::closeChannel(const QString &topic, const QString &message)
{
    const auto found = m_channels.find(topic);
    if (found == m_channels.end())
        return;
    // Copied before the erase, since both messages below still need it.
    const QJsonValue joinRef = found->second.joinRef;
    m_channels.erase(found);
    push(topic, QStringLiteral("system"), joinRef,
         {{QStringLiteral("extension"), QStringLiteral("system")},
          {QStringLiteral("status"), QStringLiteral("error")},
          {QStringLiteral("message"), message},
          {QStringLiteral("channel"), topic.mid(kTopicPrefix.size())}});
    // The system message carrying the cause goes first and phx_close follows, with the join ref in
    // both ref fields.
    m_socket->sendTextMessage(
        QString::fromUtf8(m_serializer.encode({joinRef, joinRef, topic, QStringLiteral("phx_close"), {}})));
}

void RealtimeConnection::reply(const PhoenixMessage &to, const QString &status, const QJsonObject &response)
{
    // The refs and topic come from the request, which lets the client pair the reply with it.
    const QJsonObject payload{{QStringLiteral("status"), status}, {QStringLiteral("response"), response}};
    m_socket->sendTextMessage(
        QString::fromUtf8(m_serializer.encode({to.joinRef, to.ref, to.topic, QStringLiteral("phx_reply"), payload})));
}

void RealtimeConnection::push(const QString &topic, const QString &event, const QJsonValue &joinRef,
                              const QJsonObject &payload)
{
    // The ref is null because a push answers no request.
    m_socket->sendTextMessage(
        QString::fromUtf8(m_serializer.encode({joinRef, QJsonValue::Null, topic, event, payload})));
}

void RealtimeConnection::enqueue(const std::shared_ptr<const ChangeEvent> &change)
{
    // With 10000 changes waiting, the oldest is removed before the new one is added, so the queue
    // stays at 10000. The warning is logged once in the connection's lifetime.
    if (m_pending.size() >= kMaxBacklog) {
        if (!m_warnedBacklog)
            qWarning("kestrel_backend: realtime subscriber is too far behind; dropping its oldest changes");
        m_warnedBacklog = true;
        m_pending.pop_front();
    }
    m_pending.push_back(change);
    runNext();
}

// One change at a time per socket keeps its pushes in commit order; sockets run in parallel.
void RealtimeConnection::runNext()
{
    // Changes that no channel covers are skipped within the loop; the first one that needs a
    // worker sets m_busy and ends it.
    while (!m_busy && !m_pending.empty()) {
        const std::shared_ptr<const ChangeEvent> change = m_pending.front();
        m_pending.pop_front();
        // The worker is given views and not m_channels, because joins and leaves go on changing
        // the map while it runs.
        std::vector<ChannelView> views;
        for (const auto &[topic, channel] : m_channels) {
            ChannelView view{topic, channel.joinRef, channel.caller, {}};
            for (const PostgresBinding &binding : channel.bindings) {
                if (binding.covers(*change))
                    view.bindings.push_back(binding);
            }
            if (!view.bindings.empty())
                views.push_back(std::move(view));
        }
        if (views.empty())
            continue;
        // Only finish clears this flag, so every started task has to lead to finish or the queue
        // stands still.
        m_busy = true;
        // The service owns this connection and waits for its workers, so it outlives the task.
        QObject *home = parent();
        // The socket may close while the worker is running. The result is therefore posted to the
        // parent, and the pointer is tested in the parent's thread, which is also the thread of
        // this child object.
        QPointer<RealtimeConnection> self(this);
        m_workers.start([self, home, change, views = std::move(views), pool = m_context.pool, request = m_request] {
            const std::vector<ChangeDelivery> deliveries = ChangeAccess(*pool, request).deliveries(*change, views);
            QMetaObject::invokeMethod(
                home,
                [self, deliveries] {
                    if (self)
                        self->finish(deliveries);
                },
                Qt::QueuedConnection);
        });
    }
}

void RealtimeConnection::finish(const std::vector<ChangeDelivery> &deliveries)
{
    for (const ChangeDelivery &delivery : deliveries) {
        // A channel left or joined again meanwhile no longer wants what was decided for it.
        const auto found = m_channels.find(delivery.topic);
        // If a topic was joined with ref "1" and joined again with "5" meanwhile, deliveries
        // decided for "1" are dropped. The comparison uses the stored ref, while the push itself
        // carries a null one.
        if (found != m_channels.end() && found->second.joinRef == delivery.joinRef)
            push(delivery.topic, QStringLiteral("postgres_changes"), QJsonValue::Null, delivery.payload);
    }
    // Cleared before runNext, whose loop does not start while the flag is set.
    m_busy = false;
    runNext();
}

} // namespace kestrel::backend
