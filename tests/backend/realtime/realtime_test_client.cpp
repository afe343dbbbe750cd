/*
 * Lets synchronous test code talk over a websocket by running the Qt event loop inside each wait.
 * A handler on the socket parses incoming text into one queue in arrival order, and the take
 * methods search that queue and remove what they match, leaving the rest for later calls. Frames
 * reach the queue only while something runs the event loop, so a test sees nothing new between
 * calls.
 */
#include "tests/backend/realtime/realtime_test_client.h"

#include "tests/backend/support/stack_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QUrl>

namespace kestrel::test {

namespace {

// The condition is tested before the clock, so one that already holds succeeds without running the
// event loop. The deadline is checked only between passes, so a wait can overrun timeoutMs
// slightly.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace

RealtimeTestClient::RealtimeTestClient(QString vsn)
    : m_vsn(std::move(vsn))
{
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        ChannelMessage message;
        message.rawText = text;
        // The shape of the frame decides the branch, not m_vsn. Text that is neither array nor
        // object still gives a message, with undefined refs and empty fields, and rawText shows
        // what came.
        if (document.isArray()) {
            const QJsonArray parts = document.array();
            message = {parts[0], parts[1], parts[2].toString(), parts[3].toString(), parts[4].toObject(), text};
        } else {
            const QJsonObject object = document.object();
            message = {object.value("join_ref"), object.value("ref"), object.value("topic").toString(),
                       object.value("event").toString(), object.value("payload").toObject(), text};
        }
        m_received.append(message);
    });
}

bool RealtimeTestClient::open(const QString &query)
{
    const QString base = StackEnv::get().backendUrl;
    QUrl url(base + QStringLiteral("/realtime/v1/websocket"));
    url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setQuery(query);
    bool settled = false;
    // Either signal ends the wait below, which otherwise gives up after 5 seconds. Both lambdas
    // refer to the local flag, so they must be disconnected before this method returns.
    const auto connected = QObject::connect(&m_socket, &QWebSocket::connected, [&settled] { settled = true; });
    const auto disconnected = QObject::connect(&m_socket, &QWebSocket::disconnected, [&settled] { settled = true; });
    m_socket.open(url);
    waitUntil([&settled] { return settled; }, 5000);
    QObject::disconnect(connected);
    QObject::disconnect(disconnected);
    // The server may accept the upgrade and close at once; give it a moment to have its say.
    if (isOpen())
        waitUntil([this] { return !isOpen(); }, 200);
    return isOpen();
}

bool RealtimeTestClient::openWithKey(const QByteArray &apiKey)
{
    return open(QStringLiteral("apikey=%1&vsn=%2").arg(QString::fromUtf8(apiKey), m_vsn));
}

bool RealtimeTestClient::waitClosed(int timeoutMs)
{
    // UnconnectedState is stricter than !isOpen(), which is already true while the socket is
    // closing. A socket that never connected counts as closed at once.
    return waitUntil([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}

void RealtimeTestClient::send(const QJsonValue &joinRef, const QString &ref, const QString &topic, const QString &event,
                              const QJsonObject &payload)
{
    QByteArray text;
    // Only the exact string "2.0.0" sends arrays. After open() with a hand-written query, the vsn
    // in that query has to agree with m_vsn, or frames go out in the wrong format.
    if (m_vsn == QLatin1String("2.0.0")) {
        text = QJsonDocument(QJsonArray{joinRef, ref, topic, event, payload}).toJson(QJsonDocument::Compact);
    } else {
        text = QJsonDocument(QJsonObject{{"join_ref", joinRef}, {"ref", ref}, {"topic", topic}, {"event", event},
                                         {"payload", payload}})
                   .toJson(QJsonDocument::Compact);
    }
    m_socket.sendTextMessage(QString::fromUtf8(text));
}

std::optional<ChannelMessage> RealtimeTestClient::join(const QString &topic, const QString &ref,
                                                       const QJsonArray &postgresChanges, const QByteArray &accessToken)
{
    QJsonObject payload{
        {"config", QJsonObject{{"broadcast", QJsonObject{{"ack", false}, {"self", false}}},
                               {"presence", QJsonObject{{"key", ""}, {"enabled", false}}},
                               {"postgres_changes", postgresChanges},
                               {"private", false}}}};
    if (!accessToken.isEmpty())
        payload.insert("access_token", QString::fromUtf8(accessToken));
    // The reply is found by ref alone, so a ref must not be reused on one client while an earlier
    // reply to it is still queued.
    send(ref, ref, topic, QStringLiteral("phx_join"), payload);
    return takeReply(ref);
}

std::optional<ChannelMessage> RealtimeTestClient::take(const std::function<bool(const ChannelMessage &)> &match,
                                                       int timeoutMs)
{
    std::optional<ChannelMessage> found;
    waitUntil(
        [&] {
            // Each poll scans from the front, so the oldest match wins and skipped messages keep
            // their order. After a timeout the result is empty.
            for (qsizetype i = 0; i < m_received.size(); ++i) {
                if (match(m_received[i])) {
                    found = m_received.takeAt(i);
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

std::optional<ChannelMessage> RealtimeTestClient::takeReply(const QString &ref, int timeoutMs)
{
    // A ref that is not a JSON string reads as an empty string here, so a numeric 12 does not
    // match "12".
    return take([&](const ChannelMessage &m) { return m.event == QLatin1String("phx_reply") && m.ref.toString() == ref; },
                timeoutMs);
}

std::optional<ChannelMessage> RealtimeTestClient::takeEvent(const QString &topic, const QString &event, int timeoutMs)
{
    return take([&](const ChannelMessage &m) { return m.topic == topic && m.event == event; }, timeoutMs);
}

QList<ChannelMessage> RealtimeTestClient::pending()
{
    // Runs the event loop once to collect frames that have already arrived, then returns a copy,
    // so the queue itself stays as it was.
    QCoreApplication::processEvents();
    return m_received;
}

} // namespace kestrel::test
