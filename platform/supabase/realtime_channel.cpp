/*
 * Runs the join and leave protocol of one realtime topic as a state machine driven by server
 * messages, three timers and the client's socket events. subscribe() sets m_wanted and sends a
 * join carrying the bindings; an accepted reply gives them server ids, by which later changes find
 * their callbacks. Failures move to Errored and retry while m_wanted holds. Leaving ends in
 * finishLeave, which emits the closed() signal that unsubscribe() waits for. Register the
 * listeners before subscribing, because the join payload is built from them.
 */
#include "platform/supabase/realtime_channel.h"

#include "platform/supabase/phoenix_message.h"
#include "platform/supabase/realtime_client.h"

#include <QCoroSignal>
#include <QJsonArray>

namespace kestrel::supabase {

namespace {

// These names go into the join and are compared again with the server's reply and with the type of
// a delivered change, so the three uses must stay in step.
QString eventName(PostgresChangeEvent event)
{
    switch (event) {
    case PostgresChangeEvent::All:
        return QStringLiteral("*");
    case PostgresChangeEvent::Insert:
        return QStringLiteral("INSERT");
    case PostgresChangeEvent::Update:
        return QStringLiteral("UPDATE");
    case PostgresChangeEvent::Delete:
        return QStringLiteral("DELETE");
    }
    return {};
}

// Absent and null are the same; an empty text is a value like any other.
bool sameOptionalText(const QJsonValue &server, const QString &client)
{
    // An empty client text counts as not given, so it matches a missing or null server value but
    // not an empty string.
    if (server.isUndefined() || server.isNull())
        return client.isEmpty();
    return server.isString() && !client.isEmpty() && server.toString() == client;
}

} // namespace

RealtimeChannel::RealtimeChannel(RealtimeClient &client, QString topic, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_topic(std::move(topic))
{
    // The timers are single-shot because the handlers decide whether another attempt follows; a
    // repeating timer would fire again in a later state.
    m_joinTimer.setSingleShot(true);
    connect(&m_joinTimer, &QTimer::timeout, this, &RealtimeChannel::joinTimedOut);
    m_leaveTimer.setSingleShot(true);
    connect(&m_leaveTimer, &QTimer::timeout, this, &RealtimeChannel::finishLeave);
    m_rejoinTimer.setSingleShot(true);
    connect(&m_rejoinTimer, &QTimer::timeout, this, &RealtimeChannel::sendJoin);
}

QString RealtimeChannel::statusName(Status status)
{
    switch (status) {
    case Status::Subscribed:
        return QStringLiteral("SUBSCRIBED");
    case Status::TimedOut:
        return QStringLiteral("TIMED_OUT");
    case Status::ChannelError:
        return QStringLiteral("CHANNEL_ERROR");
    case Status::Closed:
        return QStringLiteral("CLOSED");
    }
    return {};
}

RealtimeChannel &RealtimeChannel::onPostgresChanges(PostgresChangeEvent event, const QString &schema, const QString &table,
                                                    const QString &filter, ChangeCallback callback)
{
    // The position in this vector matters: the server's reply is matched to the bindings by index.
    // The server id stays unset until a join is confirmed.
    m_bindings.push_back({event, schema, table, filter, std::move(callback), std::nullopt});
    return *this;
}

RealtimeChannel &RealtimeChannel::subscribe(StatusCallback callback)
{
    // While the channel is wanted, a further call changes nothing: its callback is dropped and the
    // first one stays.
    if (m_wanted)
        return *this;
    m_statusCallback = std::move(callback);
    m_wanted = true;
    m_rejoinTries = 0;
    m_client.connectSocket();
    sendJoin();
    return *this;
}

QCoro::Task<> RealtimeChannel::unsubscribe()
{
    // Cleared before anything else, so neither a timer nor a reopened socket can start another
    // join.
    m_wanted = false;
    m_joinTimer.stop();
    m_rejoinTimer.stop();
    if (m_state == State::Closed)
        co_return;
    if (m_state != State::Leaving)
        sendLeave();
    // sendLeave may have finished on the spot, with closed() already emitted; waiting for it then
    // would never end. A second caller that arrives during a leave waits for the same signal.
    if (m_state == State::Leaving)
        co_await qCoro(this, &RealtimeChannel::closed);
}

void RealtimeChannel::sendJoin()
{
    if (!m_wanted)
        return;
    m_state = State::Joining;
    // The timer also runs while the socket is still connecting, so a join that cannot be sent ends
    // as TIMED_OUT too.
    m_joinTimer.start(m_client.timeout());
    if (!m_client.isConnected())
        return; // sent when the socket opens
    const QByteArray token = m_client.accessToken();
    // The join's own ref doubles as its join ref. A fresh one for each attempt lets handle() tell
    // replies and pushes of this join from those of an earlier one.
    m_joinRef = m_client.nextRef();
    m_sentToken = token;
    m_client.push({m_joinRef, m_joinRef, m_topic, QStringLiteral("phx_join"), joinPayload(token)});
}

QJsonObject RealtimeChannel::joinPayload(const QByteArray &token) const
{
    QJsonArray changes;
    for (const Binding &binding : m_bindings) {
        QJsonObject entry{{QStringLiteral("event"), eventName(binding.event)},
                          {QStringLiteral("schema"), binding.schema},
                          {QStringLiteral("table"), binding.table}};
        if (!binding.filter.isEmpty())
            entry.insert(QStringLiteral("filter"), binding.filter);
        // The order of m_bindings is kept, as adoptServerBindings relies on it.
        changes.append(entry);
    }
    const QJsonObject config{
        {QStringLiteral("broadcast"), QJsonObject{{QStringLiteral("ack"), false}, {QStringLiteral("self"), false}}},
        {QStringLiteral("presence"), QJsonObject{{QStringLiteral("key"), QString()}, {QStringLiteral("enabled"), false}}},
        {QStringLiteral("postgres_changes"), changes},
        {QStringLiteral("private"), false}};
    QJsonObject payload{{QStringLiteral("config"), config}};
    // Without a token the field is left out rather than sent empty.
    if (!token.isEmpty())
        payload.insert(QStringLiteral("access_token"), QString::fromUtf8(token));
    return payload;
}

void RealtimeChannel::handle(const PhoenixMessage &message)
{
    // Replies are matched by ref and state before the join ref is looked at, so a late answer to
    // an abandoned join or leave is ignored.
    if (message.event == QLatin1String("phx_reply")) {
        const QString ref = message.ref.toString();
        if (m_state == State::Joining && !ref.isEmpty() && ref == m_joinRef)
            joinReplied(message.payload);
        else if (m_state == State::Leaving && !ref.isEmpty() && ref == m_leaveRef)
            finishLeave();
        return;
    }
    // Pushes meant for an earlier join of this topic.
    if (!message.joinRef.isNull() && message.joinRef.toString() != m_joinRef)
        return;
    if (message.event == QLatin1String("postgres_changes")) {
        if (m_state == State::Joined)
            deliverChange(message.payload);
    } else if (message.event == QLatin1String("phx_close")) {
        // A close from the server is final: with m_wanted cleared there is no rejoin until
        // subscribe() is called again.
        m_wanted = false;
        if (m_state == State::Leaving) {
            finishLeave();
        } else {
            m_joinTimer.stop();
            m_rejoinTimer.stop();
            m_state = State::Closed;
            report(Status::Closed);
            Q_EMIT closed();
        }
    } else if (message.event == QLatin1String("phx_error")) {
        // In Errored a retry is already pending or waits for the socket, and in Leaving the
        // channel is about to close, so the event adds nothing there.
        if (m_state == State::Joined || m_state == State::Joining)
            fail(Status::ChannelError, QStringLiteral("channel error"));
    }
}

void RealtimeChannel::joinReplied(const QJsonObject &payload)
{
    m_joinTimer.stop();
    const QJsonObject response = payload.value(QStringLiteral("response")).toObject();
    if (payload.value(QStringLiteral("status")).toString() != QLatin1String("ok")) {
        QStringList parts;
        // Collects the text values of the response: {"reason":"denied"} is reported as "denied".
        // Values that are not strings contribute an empty part.
        for (const QJsonValue &value : response)
            parts << (value.isString() ? value.toString() : QString());
        const QString reason = parts.join(QStringLiteral(", "));
        return fail(Status::ChannelError, reason.isEmpty() ? QStringLiteral("error") : reason);
    }
    if (!adoptServerBindings(response.value(QStringLiteral("postgres_changes")))) {
        // No retry here: a rejoin would send the same bindings again. m_wanted is cleared before
        // the leave goes out, and CLOSED follows once the leave completes.
        m_wanted = false;
        sendLeave();
        report(Status::ChannelError, QStringLiteral("mismatch between server and client bindings for postgres changes"));
        return;
    }
    // State and counter are set before the report, so a callback sees a joined channel and the
    // next failure starts again at the shortest delay.
    m_state = State::Joined;
    m_rejoinTries = 0;
    report(Status::Subscribed);
    // The token may have changed while the join was under way.
    updateToken(m_client.accessToken());
}

// Entry i of the reply answers binding i; its id routes later changes to the binding.
bool RealtimeChannel::adoptServerBindings(const QJsonValue &entries)
{
    // A reply without this field is accepted; the bindings then keep the ids they have, or none.
    if (entries.isUndefined())
        return true;
    const QJsonArray list = entries.toArray();
    for (size_t i = 0; i < m_bindings.size(); ++i) {
        // A missing entry becomes an empty object, which counts as a mismatch; surplus server
        // entries are ignored.
        const QJsonObject server = i < size_t(list.size()) ? list.at(qsizetype(i)).toObject() : QJsonObject();
        const Binding &binding = m_bindings[i];
        if (server.isEmpty() || server.value(QStringLiteral("event")).toString() != eventName(binding.event) ||
            !sameOptionalText(server.value(QStringLiteral("schema")), binding.schema) ||
            !sameOptionalText(server.value(QStringLiteral("table")), binding.table) ||
            !sameOptionalText(server.value(QStringLiteral("filter")), binding.filter))
            return false;
    }
    // Ids are stored in a second pass, once the whole list has matched, so a rejected reply leaves
    // the bindings untouched.
    for (size_t i = 0; i < m_bindings.size(); ++i)
        m_bindings[i].serverId = list.at(qsizetype(i)).toObject().value(QStringLiteral("id"));
    return true;
}

void RealtimeChannel::joinTimedOut()
{
    if (m_state != State::Joining)
        return;
    // The server may still answer the old join; leave it so the retry starts clean.
    if (m_client.isConnected() && !m_joinRef.isEmpty())
        m_client.push({m_joinRef, m_client.nextRef(), m_topic, QStringLiteral("phx_leave"), {}});
    fail(Status::TimedOut, {});
}

void RealtimeChannel::fail(Status status, const QString &error)
{
    m_joinTimer.stop();
    // The state is set before the callback runs. If the callback unsubscribes, m_wanted is false
    // by the time scheduleRejoin checks it, and no retry starts.
    m_state = State::Errored;
    report(status, error);
    scheduleRejoin();
}

void RealtimeChannel::scheduleRejoin()
{
    if (!m_wanted || m_rejoinTimer.isActive())
        return;
    // Consecutive failures wait 1, 2, 5 and then 10 seconds, as the counter advances with each
    // scheduled retry.
    m_rejoinTimer.start(RealtimeClient::backoff(m_rejoinTries++));
}

void RealtimeChannel::socketOpened()
{
    if (!m_wanted || (m_state != State::Joining && m_state != State::Errored))
        return;
    // Otherwise the pending retry would send a second join shortly after this one.
    m_rejoinTimer.stop();
    sendJoin();
}

void RealtimeChannel::socketClosed()
{
    // No reply can arrive on a lost socket, so the leave counts as done and unsubscribe() is
    // released.
    if (m_state == State::Leaving) {
        finishLeave();
    } else if (m_state == State::Joined || m_state == State::Joining) {
        m_joinTimer.stop();
        m_state = State::Errored;
        report(Status::ChannelError, QStringLiteral("the realtime connection was lost"));
        // The rejoin follows the socket's reconnection.
    }
}

void RealtimeChannel::updateToken(const QByteArray &token)
{
    // Outside Joined nothing needs sending, because a join picks up the current token itself.
    // Comparing with m_sentToken avoids repeating one the server already has.
    if (m_state != State::Joined || token == m_sentToken)
        return;
    m_sentToken = token;
    m_client.push({m_joinRef, m_client.nextRef(), m_topic, QStringLiteral("access_token"),
                   {{QStringLiteral("access_token"), QString::fromUtf8(token)}}});
}

void RealtimeChannel::deliverChange(const QJsonObject &payload)
{
    const QJsonArray ids = payload.value(QStringLiteral("ids")).toArray();
    const QJsonObject data = payload.value(QStringLiteral("data")).toObject();
    const QString type = data.value(QStringLiteral("type")).toString();
    std::optional<PostgresChangePayload> change;
    // Listeners may add bindings while they run; walk a copy.
    const std::vector<Binding> bindings = m_bindings;
    for (const Binding &binding : bindings) {
        // A binding without a server id passes this test and is filtered by event alone.
        if (binding.serverId && !ids.contains(*binding.serverId))
            continue;
        if (binding.event != PostgresChangeEvent::All && eventName(binding.event).compare(type, Qt::CaseInsensitive) != 0)
            continue;
        // The payload is built on the first match and shared by the rest, so a change nobody
        // listens for is not converted.
        if (!change)
            change = PostgresChangePayload::fromChange(data);
        if (binding.callback)
            binding.callback(*change);
    }
}

void RealtimeChannel::sendLeave()
{
    m_joinTimer.stop();
    m_rejoinTimer.stop();
    // With no connection, no join sent so far, or a failed join, there is no confirmation to wait
    // for, and the channel closes at once.
    if (!m_client.isConnected() || m_joinRef.isEmpty() || m_state == State::Errored) {
        finishLeave();
        return;
    }
    m_state = State::Leaving;
    m_leaveRef = m_client.nextRef();
    m_client.push({m_joinRef, m_leaveRef, m_topic, QStringLiteral("phx_leave"), {}});
    // If the server stays silent, the timer calls finishLeave in its place.
    m_leaveTimer.start(m_client.timeout());
}

void RealtimeChannel::finishLeave()
{
    m_leaveTimer.stop();
    m_joinTimer.stop();
    m_rejoinTimer.stop();
    // Set before the report and the signal, so code they reach sees a closed channel, and
    // subscribe() can start over from there.
    m_state = State::Closed;
    m_leaveRef.clear();
    report(Status::Closed);
    Q_EMIT closed();
}

void RealtimeChannel::report(Status status, const QString &error)
{
    // The subscriber's callback runs before the signal reaches other listeners.
    if (m_statusCallback)
        m_statusCallback(status, error);
    Q_EMIT statusChanged(status, error);
}

} // namespace kestrel::supabase
