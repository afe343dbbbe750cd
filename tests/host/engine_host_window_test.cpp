#include "host/engine_host_window.h"
#include "host/window_channel.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

engine::MethodReply callWindow(host::EngineHostWindow &window, const char *method)
{
    return window.engine()->messenger().invoke(QString::fromLatin1(host::kWindowChannelName),
                                               {QString::fromLatin1(method), QVariantList{1, 2}});
}

} // namespace

TEST(EngineHostWindow, OpensTheAppModuleInAWindowOfTheRightSize)
{
    host::EngineHostWindow window(engine::EngineProject::fromDataDirectory(QStringLiteral(APP_DATA_DIR)));
    ASSERT_TRUE(window.open(QStringLiteral("Kestrel SA"))) << window.errorString().toStdString();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kestrel SA"));
    EXPECT_EQ(window.size(), QSize(1440, 920));
    EXPECT_EQ(window.pos(), QPoint(10, 10));
    // The app module gave the engine its root at once (its start-up splash until start-up is done).
    QWidget *root = window.engine()->rootWidget();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->isVisible());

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
    EXPECT_EQ(callWindow(window, "Minimize").kind, engine::MethodReply::Kind::NotImplemented);
    EXPECT_EQ(callWindow(window, "fullscreen").kind, engine::MethodReply::Kind::NotImplemented);

    // close is posted: the reply comes first, the window goes after.
    ASSERT_TRUE(callWindow(window, "close").isSuccess());
    EXPECT_TRUE(window.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 2000);
    if (window.isVisible())
        ADD_FAILURE() << "close did not close the window";
}

TEST(EngineHostWindow, FailsToOpenWithoutTheAppModule)
{
    host::EngineHostWindow window(engine::EngineProject::fromDataDirectory(QStringLiteral("/nonexistent/data")));
    EXPECT_FALSE(window.open(QStringLiteral("Kestrel SA")));
    EXPECT_TRUE(window.errorString().contains(QLatin1String("/nonexistent/data/app.so")));
}
