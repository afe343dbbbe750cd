#pragma once

#include "platform/supabase/postgres_change_payload.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

namespace kestrel::supabase {

class RealtimeClient;
struct PhoenixMessage;

enum class PostgresChangeEvent { All, Insert, Update, Delete };

// One channel of the realtime socket (topic "realtime:<name>"): postgres-change listeners, a join
// that the server confirms binding by binding, and rejoins after errors and reconnects.
class RealtimeChannel : public QObject {
    Q_OBJECT
public:
    enum class Status { Subscribed, TimedOut, ChannelError, Closed };
    Q_ENUM(Status)
    enum class State { Closed, Joining, Joined, Leaving, Errored };
    Q_ENUM(State)

    using StatusCallback = std::function<void(Status status, const QString &error)>;
    using ChangeCallback = std::function<void(const PostgresChangePayload &change)>;

    const QString &topic() const { return m_topic; }
    State state() const { return m_state; }

    // Listens for changes of a table; `filter` is in the server's syntax ("member_id=eq.42") or empty.
    // Register listeners before subscribing: they travel in the join.
    RealtimeChannel &onPostgresChanges(PostgresChangeEvent event, const QString &schema, const QString &table,
                                       const QString &filter, ChangeCallback callback);

    // Joins (connecting the socket when needed). The callback hears SUBSCRIBED on every successful
    // join, CHANNEL_ERROR and TIMED_OUT before each retry, and CLOSED at the end.
    RealtimeChannel &subscribe(StatusCallback callback = {});
    // Leaves the channel; completes when the server confirmed or the wait ran out.
    QCoro::Task<> unsubscribe();

    // "SUBSCRIBED", "TIMED_OUT", "CHANNEL_ERROR", "CLOSED".
    static QString statusName(Status status);

Q_SIGNALS:
    void statusChanged(kestrel::supabase::RealtimeChannel::Status status, const QString &error);
    void closed();

private:
    friend class RealtimeClient;

    struct Binding {
        PostgresChangeEvent event;
        QString schema;
        QString table;
        QString filter;
        ChangeCallback callback;
        std::optional<QJsonValue> serverId;
    };

    RealtimeChannel(RealtimeClient &client, QString topic, QObject *parent);

    // From the client.
    void handle(const PhoenixMessage &message);
    void socketOpened();
    void socketClosed();
    void updateToken(const QByteArray &token);

    void sendJoin();
    QJsonObject joinPayload(const QByteArray &token) const;
    void joinReplied(const QJsonObject &payload);
    bool adoptServerBindings(const QJsonValue &entries);
    void joinTimedOut();
    void scheduleRejoin();
    void deliverChange(const QJsonObject &payload);
    void sendLeave();
    void finishLeave();
    void fail(Status status, const QString &error);
    void report(Status status, const QString &error = {});

    RealtimeClient &m_client;
    QString m_topic;
    std::vector<Binding> m_bindings;
    StatusCallback m_statusCallback;
    State m_state = State::Closed;
    bool m_wanted = false;       // the caller wants the channel joined
    QString m_joinRef;
    QString m_leaveRef;
    QByteArray m_sentToken;
    int m_rejoinTries = 0;
    QTimer m_joinTimer;
    QTimer m_leaveTimer;
    QTimer m_rejoinTimer;
};

} // namespace kestrel::supabase
