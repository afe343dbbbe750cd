/*
 * Checks how refresh reasons travel from a ping to the listeners. A ping only queues the reason;
 * the callbacks run once the event loop turns, which the tests bring about with drainEvents. Who
 * may hear a reason is settled when it is sent, while a listener that has ended by delivery time
 * is left out. Each listener is tied to a QObject local to its test and records what it hears in
 * local variables.
 */
#include "app/core/dashboard_refresh.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace kestrel {
namespace {

// The second pass handles whatever the first one's handlers queued and left pending.
void drainEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

TEST(DashboardRefresh, DeliversLaterInOrderOnlyToThoseListeningWhenSent)
{
    QObject early;
    QStringList heardEarly;
    DashboardRefresh::listen(&early, [&](const QString &reason) { heardEarly.append(reason); });

    DashboardRefresh::ping(QStringLiteral("quote_saved"));
    // This listener joins between the two pings. Both are still undelivered at that point, yet it
    // must hear only the second.
    QObject late;
    QStringList heardLate;
    DashboardRefresh::listen(&late, [&](const QString &reason) { heardLate.append(reason); });
    DashboardRefresh::ping(QStringLiteral("invoice_saved"));

    EXPECT_TRUE(heardEarly.isEmpty()) << "delivery waits for the event loop";
    drainEvents();
    EXPECT_EQ(heardEarly, (QStringList{QStringLiteral("quote_saved"), QStringLiteral("invoice_saved")}));
    EXPECT_EQ(heardLate, QStringList{QStringLiteral("invoice_saved")});
}

TEST(DashboardRefresh, ListenersMatchWholeReasonsAndFirstWords)
{
    QObject screen;
    QStringList heard;
    // The first list holds whole reasons, the second first words, which end at an underscore or at
    // the end of the text. So "project_saved" and "project" pass, but "projects_synced" and
    // "job_project_saved" do not, and "companion_notifications" is not the whole reason listed.
    DashboardRefresh::listen(&screen, [&](const QString &reason) { heard.append(reason); },
                             RefreshReasonFilter{{QStringLiteral("companion_notifications_updated")},
                                                 {QStringLiteral("project")}});
    for (const char *reason : {"project_saved", "projects_synced", "project", "companion_notifications_updated",
                               "companion_notifications", "quote_saved", "job_project_saved"})
        DashboardRefresh::ping(QString::fromLatin1(reason));
    drainEvents();
    EXPECT_EQ(heard, (QStringList{QStringLiteral("project_saved"), QStringLiteral("project"),
                                  QStringLiteral("companion_notifications_updated")}));
}

TEST(DashboardRefresh, AListenerThatIsGoneHearsNothing)
{
    auto screen = std::make_unique<QObject>();
    int heard = 0;
    DashboardRefresh::listen(screen.get(), [&](const QString &) { ++heard; });
    QObject other;
    const int id = DashboardRefresh::listen(&other, [&](const QString &) { ++heard; });

    // Both listeners are registered when this is sent, so the two ways of ending, destroying the
    // object and calling unlisten, are tested against a delivery already under way.
    DashboardRefresh::ping(QStringLiteral("invoice_deleted"));
    screen.reset(); // closed after the ping, before delivery
    DashboardRefresh::unlisten(id);
    drainEvents();
    EXPECT_EQ(heard, 0);
}

} // namespace
} // namespace kestrel
