// What a settings save puts on the wire: the bytes the app sends to the backend for the whole
// record (every save before) beside a save of one changed field, and a save with no change, with
// and without a logo in the record. The app talks to the stack through a counting pass-through.
// bench/run_settings_push.sh starts a private stack, makes the owner's company and runs it.
#include "app/core/supabase_service.h"
#include "app/settings/company_settings_service.h"
#include "app/settings/settings_notifier.h"
#include "bench/bench_owner.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <cstdio>

using namespace kestrel;

namespace {

// Forwards every connection to the backend and counts what the app sends.
class CountingPassThrough : public QObject {
public:
    // The target is only stored here; a connection to it is opened for each client as that client
    // arrives.
    explicit CountingPassThrough(const QString &target)
        : m_target(target)
    {
        // No port is given, so the system picks a free one. url() reads that port back from the
        // server, which is why listening starts in the constructor, before url() can be called.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting clients, so the queue is
            // emptied until nextPendingConnection() returns null.
            while (QTcpSocket *client = m_server.nextPendingConnection())
                pipe(client);
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    void reset()
    {
        // Clears both totals but leaves open connections alone, so a kept-alive connection goes on
        // being counted from zero.
        sent = 0;
        requests = 0;
    }
    // Counts headers and bodies from the app towards the backend. The backend's answers pass
    // through pipe() without being added.
    qint64 sent = 0;
    int requests = 0;

private:
    void pipe(QTcpSocket *client)
    {
        // A socket from nextPendingConnection() starts as a child of the server; this puts both
        // ends of the pipe under the same owner.
        client->setParent(this);
        auto *upstream = new QTcpSocket(this);
        // The upstream socket is the context object, so Qt drops this connection when that socket
        // is destroyed and the lambda can't write to a dead pointer.
        connect(client, &QTcpSocket::readyRead, upstream, [this, client, upstream] {
            const QByteArray bytes = client->readAll();
            sent += bytes.size();
            // Counts request lines rather than connections: two requests sent over one kept-alive
            // connection add two.
            requests += int(bytes.count(" HTTP/1.1\r\n"));
            upstream->write(bytes);
        });
        connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
        // A close on either side is passed to the other, so neither the app nor the backend is
        // left holding half a pipe.
        connect(client, &QTcpSocket::disconnected, upstream, &QTcpSocket::disconnectFromHost);
        connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        // The port is taken from the URL as written, so the target has to name one: QUrl::port()
        // does not fill in the default of the scheme.
        upstream->connectToHost(m_target.host(), quint16(m_target.port()));
        // Blocks for at most five seconds, so that forwarding normally begins on a connection that
        // is already open.
        upstream->waitForConnected(5000);
    }

    QUrl m_target;
    QTcpServer m_server;
};

QString logoBase64()
{
    QImage logo(512, 512, QImage::Format_RGB32);
    QPainter painter(&logo);
    // PNG shrinks a flat colour to very little; the gradient and the letters give the encoded logo
    // more data to carry.
    QLinearGradient fill(0, 0, 512, 512);
    fill.setColorAt(0, QColor(0x1d4ed8));
    fill.setColorAt(1, QColor(0xf97316));
    painter.fillRect(logo.rect(), fill);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Sans"), 120, QFont::Bold));
    painter.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("KP"));
    // Painting has to be finished before the image is encoded below.
    painter.end();
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    logo.save(&out, "PNG");
    // Base64 turns 3 bytes into 4 characters, so the logo adds about a third more to the record
    // than its PNG size.
    return QString::fromLatin1(png.toBase64());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::optional<bench::BenchOwner> owner = bench::readBenchOwner(application.arguments(), "settings_push_bench", 1);
    if (!owner)
        return 2;
    // The counter takes the real address before owner->url is replaced with its own. In the other
    // order it would forward to itself. Signing in comes after the swap, so the session talks
    // through the counter.
    CountingPassThrough counter(owner->url);
    owner->url = counter.url();
    bench::BenchSession session;
    const std::optional<QString> companyId = session.signIn(*owner, "settings_push_bench");
    if (!companyId)
        return 1;

    SettingsNotifier notifier;
    // The stored record is loaded first, so copyWith() below lays the sample values over it and
    // fields not named there keep what was loaded.
    test::runTask(notifier.reload(), bench::kLimit);
    const CompanySettings filled = notifier.state().copyWith(
        {.companyName = "Karoo Plumbing (Pty) Ltd", .tradingName = "Karoo Plumbing", .regNumber = "2021/000001/07",
         .vatNumber = "4000000001", .taxNumber = "9000000001", .address = "3 Main Road\nBeaufort West",
         .city = "Beaufort West", .email = "office@karoo.example", .phone = "023 000 0000", .paymentNotes = "EFT only",
         .bankName = "Capitec", .bankAccount = "1234567890", .bankBranch = "470010",
         .defaultTerms = "Deposit of 50% before work starts. Balance on completion."});

    std::printf("settings_push_bench: bytes the app sends for one settings save\n");
    for (const bool withLogo : {false, true}) {
        const CompanySettings base = withLogo ? filled.copyWith({.logoBytesBase64 = logoBase64()}) : filled;
        // Brings the notifier and the backend to the same starting record. Its bytes are not
        // reported, because the counter is reset before the first measured save.
        test::runTask(notifier.save(base), bench::kLimit);

        // The whole record, as every save sent it before.
        const CompanySettings cityChanged = base.copyWith({.city = "Graaff-Reinet"});
        counter.reset();
        // Goes to the service directly, past the notifier, so the notifier's own state still has
        // the city from base.
        const bool whole = test::runTask(CompanySettingsService::pushSettings(cityChanged, *companyId), bench::kLimit);
        // The totals are copied out here because the same counter is reset for the next save.
        const qint64 wholeBytes = counter.sent;
        const int wholeRequests = counter.requests;

        // One field: the holder sends what differs from what the backend holds.
        counter.reset();
        // This city differs both from Beaufort West in the notifier and from Graaff-Reinet just
        // pushed, so the save has one changed field whichever of them it is compared with.
        const bool one = test::runTask(notifier.save(base.copyWith({.city = "Prince Albert"})), bench::kLimit);
        const qint64 oneBytes = counter.sent;
        const int oneRequests = counter.requests;

        counter.reset();
        // Saves the notifier's own state back to it, so no field differs.
        const bool none = test::runTask(notifier.save(notifier.state()), bench::kLimit);
        std::printf("  %-13s whole record: %7lld bytes in %d requests%s\n", withLogo ? "512px logo" : "no logo",
                    static_cast<long long>(wholeBytes), wholeRequests, whole ? "" : " (FAILED)");
        // With 200 bytes against 800 for the whole record this prints 25.0%. A whole-record count
        // of zero prints 0.0 instead of dividing by it.
        std::printf("  %-13s one field:    %7lld bytes in %d requests%s (%.1f%% of the whole)\n", "",
                    static_cast<long long>(oneBytes), oneRequests, one ? "" : " (FAILED)",
                    wholeBytes ? 100.0 * double(oneBytes) / double(wholeBytes) : 0.0);
        std::printf("  %-13s no change:    %7lld bytes in %d requests%s\n", "", static_cast<long long>(counter.sent),
                    counter.requests, none ? "" : " (FAILED)");
    }
    return 0;
}
