/*
 * Turns PostgreSQL notifications into ChangeEvent objects and passes them to one callback. A
 * socket notifier wakes the reader, which drains libpq's queue and handles each payload in turn,
 * fetching the body from a table when the payload only points to it. Each connection failure ends
 * in dropConnection, which clears the connection and arms the retry timer that leads back to
 * connectNow. m_retryMs carries the state between attempts: zero means connected or never failed,
 * anything else is the current pause.
 */
#include "backend/server/realtime/change_listener.h"

#include "backend/server/db/pg_error.h"
#include "backend/server/db/transaction.h"
#include "backend/server/db/pg_pool.h"

#include <QJsonDocument>
#include <QSocketNotifier>

#include <libpq-fe.h>

namespace kestrel::backend {

namespace {
constexpr int kFirstRetryMs = 250;
constexpr int kLongestRetryMs = 5000;
} // namespace

ChangeListener::ChangeListener(const PgPool &pool, Deliver deliver)
    : m_pool(pool)
    , m_deliver(std::move(deliver))
{
}

ChangeListener::~ChangeListener() = default;

void ChangeListener::start()
{
    // Created here and not in the constructor, because a QTimer must be started from the thread it
    // lives in.
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &ChangeListener::connectNow);
    connectNow();
}

void ChangeListener::connectNow()
{
    try {
        m_connection = m_pool.connect();
        m_connection->exec(QByteArray("LISTEN ") + kChannel);
    } catch (const PgError &error) {
        dropConnection(error.message());
        return;
    }
    if (m_retryMs > 0)
        qInfo("kestrel_backend: realtime is listening for changes again");
    m_retryMs = 0;
    m_notifier = new QSocketNotifier(PQsocket(m_connection->raw()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ChangeListener::readNotifications);
    // Anything that arrived with the LISTEN reply is already buffered.
    readNotifications();
}

void ChangeListener::readNotifications()
{
    if (!m_connection)
        return;
    pg_conn *raw = m_connection->raw();
    if (PQconsumeInput(raw) == 0 || PQstatus(raw) != CONNECTION_OK) {
        dropConnection(QString::fromUtf8(PQerrorMessage(raw)).trimmed());
        return;
    }
    // One wake-up can cover several notifications, so the queue is drained until PQnotifies
    // returns null.
    while (PGnotify *notification = PQnotifies(raw)) {
        const QByteArray payload(notification->extra);
        PQfreemem(notification);
        handlePayload(payload);
        // handlePayload may have dropped the connection, which leaves raw dangling.
        if (!m_connection)
            return;
    }
}

void ChangeListener::dropConnection(const QString &reason)
{
    if (m_notifier) {
        m_notifier->setEnabled(false);
        // Deleted later because this can run inside the notifier's own activated signal.
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    m_connection.reset();
    if (m_retryMs == 0)
        qWarning("kestrel_backend: realtime lost the database (%s); reconnecting", qPrintable(reason));
    // The pause doubles up to the cap: 250, 500, 1000, 2000, 4000, then 5000 ms. Only the first
    // failure of an outage is logged, as m_retryMs is still zero then.
    m_retryMs = m_retryMs == 0 ? kFirstRetryMs : std::min(m_retryMs * 2, kLongestRetryMs);
    m_retry->start(m_retryMs);
}

void ChangeListener::handlePayload(const QByteArray &payload)
{
    QJsonObject object = QJsonDocument::fromJson(payload).object();
    if (object.value(QStringLiteral("pending")).toBool()) {
        // Too big for a notification: the trigger parked it in a side table.
        try {
            PgResult result;
            inTransaction(*m_connection, true, [&] {
                // SET LOCAL lasts until the transaction ends, so the role does not stick to the
                // listening connection.
                m_connection->exec("SET LOCAL ROLE supabase_realtime_admin");
                result = m_connection->exec("SELECT payload FROM realtime.pending_changes WHERE id = $1",
                                            {QByteArray::number(object.value(QStringLiteral("id")).toInteger())});
            });
            object = result.rows() == 1 ? QJsonDocument::fromJson(result.value(0, 0)).object() : QJsonObject();
        } catch (const PgError &error) {
            // A dead connection means reconnecting; on a healthy one only this change is skipped.
            if (!m_connection->isHealthy()) {
                dropConnection(error.message());
                return;
            }
            qWarning("kestrel_backend: realtime cannot read a large change: %s", qPrintable(error.message()));
            return;
        }
    }
    auto change = ChangeEvent::fromJson(object);
    if (!change) {
        qWarning("kestrel_backend: realtime ignored a change it does not understand");
        return;
    }
    m_deliver(std::make_shared<const ChangeEvent>(std::move(*change)));
}

} // namespace kestrel::backend
