/*
 * Opens real host windows and checks what they keep to around their engine: plug-ins are
 * registered before opening, the reveal waits for a painted frame and comes once, and a channel
 * controls the window. Several tests run the event loop, as painting, revealing and closing are
 * finished there and not inside the calls. A folder that does not exist stands for an app that
 * cannot start.
 */
#include "host/engine_host_window.h"
#include "host/host_plugins.h"
#include "host/window_channel.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

engine::MethodReply callWindow(host::EngineHostWindow &window, const char *method)
{
    // Calls by channel name through the engine's messenger, so the test covers the registered
    // handler and not just the window's own methods. Every method gets the same two numbers.
    return window.engine()->messenger().invoke(QString::fromLatin1(host::kWindowChannelName),
                                               {QString::fromLatin1(method), QVariantList{1, 2}});
}

// Notes whether the view had been painted by the time the window was revealed.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only looks on: returning false passes the event to the view. Returning true would
        // swallow the paint that the test waits for.
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

} // namespace

TEST(EngineHostWindow, RegistersTheNinePluginsInOrderBeforeTheApp)
{
    const QStringList expected{
        QStringLiteral("kestrel.deep_links"),   QStringLiteral("kestrel.file_selector"),
        QStringLiteral("kestrel.identity_auth"), QStringLiteral("kestrel.identity_core"),
        QStringLiteral("kestrel.time_zone"),    QStringLiteral("kestrel.geolocation"),
        QStringLiteral("kestrel.printing"),     QStringLiteral("kestrel.sharing"),
        QStringLiteral("kestrel.url_launcher"),
    };
    EXPECT_EQ(host::hostPluginNames(), expected);
    host::EngineHostWindow window(engine::EngineProject::fromDataDirectory(QStringLiteral(APP_DATA_DIR)));
    // The window has not been opened yet, so the plug-ins must have been registered during
    // construction.
    EXPECT_EQ(window.engine()->plugins().names(), expected);
    for (const QString &name : window.engine()->plugins().names())
        EXPECT_FALSE(name.contains(QLatin1String("notification"), Qt::CaseInsensitive)) << name.toStdString();
}

TEST(EngineHostWindow, StaysUnseenUntilTheFirstFrameThenRevealsOnce)
{
    host::EngineHostWindow window(engine::EngineProject::fromDataDirectory(QStringLiteral(APP_DATA_DIR)));
    // The spy and the event filter go in before open(), or an early signal or paint would be
    // missed.
    QSignalSpy revealed(&window, &host::EngineHostWindow::revealed);
    PaintWatch watch;
    window.engine()->view()->installEventFilter(&watch);
    ASSERT_TRUE(window.open(QStringLiteral("Kestrel SA"))) << window.errorString().toStdString();
    // Shown, but nothing painted yet: not revealed.
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.revealCount(), 0);

    // wait() runs the event loop, which lets the first paint happen, and gives up after five
    // seconds.
    ASSERT_TRUE(revealed.wait(5000));
    EXPECT_TRUE(watch.painted) << "revealed before the engine drew a frame";
    EXPECT_EQ(window.size(), QSize(1440, 920));

    // Later frames reveal nothing more.
    for (int i = 0; i < 3; ++i) {
        // Each round redraws the engine, repaints the window and leaves 20 ms for queued events,
        // so a reveal tied to every frame would raise the counts below.
        window.engine()->forceRedraw();
        window.repaint();
        QTest::qWait(20);
    }
    // The window's own count and the signals received are compared separately, so neither can hide
    // a second reveal.
    EXPECT_EQ(window.revealCount(), 1);
    EXPECT_EQ(revealed.count(), 1);
}

TEST(EngineHostWindow, NeverRevealsAfterAFailedOpen)
{
    host::EngineHostWindow window(engine::EngineProject::fromDataDirectory(QStringLiteral("/nonexistent/data")));
    QSignalSpy revealed(&window, &host::EngineHostWindow::revealed);
    ASSERT_FALSE(window.open(QStringLiteral("Kestrel SA")));
    EXPECT_FALSE(window.isVisible());
    // Even painted, a window whose engine did not start is never revealed.
    window.show();
    // Without exposure the window might not be painted at all, and a count of zero would then show
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.engine()->forceRedraw();
    // Gives a queued reveal time to arrive before its absence is checked.
    QTest::qWait(100);
    EXPECT_EQ(window.revealCount(), 0);
    EXPECT_EQ(revealed.count(), 0);
}

TEST(EngineHostWindow, OpensTheAppModuleInAWindowOfTheRightSize)
{
    host::EngineHostWindow window(engine::EngineProject::fromDataDirectory(QStringLiteral(APP_DATA_DIR)));
    ASSERT_TRUE(window.open(QStringLiteral("Kestrel SA"))) << window.errorString().toStdString();
    window.show();
    // Size and position are read after exposure, when the window system has taken the window in.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kestrel SA"));
    EXPECT_EQ(window.size(), QSize(1440, 920));
    EXPECT_EQ(window.pos(), QPoint(10, 10));
    // The app module gave the engine its root at once (its start-up splash until start-up is done).
    QWidget *root = window.engine()->rootWidget();
    ASSERT_NE(root, nullptr);
    // A widget counts as visible only when its ancestors are shown too, so this covers the view
    // and the window as well.
    EXPECT_TRUE(root->isVisible());

    // Keeps a picture for people to look at. The result of save() is not part of the test.
    window.grab().save(QStringLiteral(KESTREL_TEST_ARTIFACTS "/host_window.png"));
}

TEST(EngineHostWindow, WindowChannelAnswersItsMethodsAndRefusesOthers)
{
    host::EngineHostWindow window(engine::EngineProject::fromDataDirectory(QStringLiteral(APP_DATA_DIR)));
    ASSERT_TRUE(window.open(QStringLiteral("Kestrel SA")));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    for (const char *method : {"startDrag", "minimize", "maximize"})
        EXPECT_TRUE(callWindow(window, method).isSuccess()) << method;
    // Method names match by exact case: "minimize" succeeded just above, "Minimize" is unknown.
    EXPECT_EQ(callWindow(window, "Minimize").kind, engine::MethodReply::Kind::NotImplemented);
    EXPECT_EQ(callWindow(window, "fullscreen").kind, engine::MethodReply::Kind::NotImplemented);

    // close is posted: the reply comes first, the window goes after.
    ASSERT_TRUE(callWindow(window, "close").isSuccess());
    // The event loop has not run since the reply, so the posted close is still waiting. A window
    // closed inside the call would already be hidden here.
    EXPECT_TRUE(window.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 2000);
    if (window.isVisible())
        ADD_FAILURE() << "close did not close the window";
}

TEST(EngineHostWindow, FailsToOpenWithoutTheAppModule)
{
    host::EngineHostWindow window(engine::EngineProject::fromDataDirectory(QStringLiteral("/nonexistent/data")));
    EXPECT_FALSE(window.open(QStringLiteral("Kestrel SA")));
    // The message must name the full path of the module, that is the data folder joined with
    // app.so.
    EXPECT_TRUE(window.errorString().contains(QLatin1String("/nonexistent/data/app.so")));
}
