// The double-back guard: a second back press within 2 seconds leaves, one 2 seconds or more later
// shows the hint again.
#include "app/core/clock.h"
#include "app/shell/double_back_exit_scope.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace kestrel;

// Tests the back guard against a clock that moves only when a test changes now, so a gap between
// presses is set exactly and nothing waits. SetUp() installs that clock and shows a new scope
// around a label. A first press shows the hint; the next either emits exitRequested and hides the
// scope or shows the hint again.
class DoubleBackExitScopeTest : public ::testing::Test {
protected:
    QDateTime now = QDateTime(QDate(2027, 3, 1), QTime(9, 0));
    std::unique_ptr<DoubleBackExitScope> scope;

    void SetUp() override
    {
        Clock::setNow([this] { return now; });
        scope = std::make_unique<DoubleBackExitScope>(new QLabel(QStringLiteral("Sign in")));
        scope->resize(700, 480);
        scope->show();
        QCoreApplication::processEvents();
    }
    // The clock function captures this fixture, so leaving it installed would let later code read
    // a destroyed object.
    void TearDown() override { Clock::reset(); }
};

TEST_F(DoubleBackExitScopeTest, ASecondPressWithinTwoSecondsLeavesAndOneAtTwoSecondsShowsTheHintAgain)
{
    struct Case {
        qint64 gapMs;
        bool leaves;
    };
    for (const Case &row : {Case{1900, true}, Case{2000, false}, Case{5000, false}}) {
        SCOPED_TRACE(row.gapMs);
        // Replaces the scope so that the press of the previous row does not count as the first one
        // here. The spy must come after it to watch the new scope.
        SetUp();
        QSignalSpy exits(scope.get(), &DoubleBackExitScope::exitRequested);

        scope->handleBack();
        EXPECT_TRUE(scope->isHintShown());
        EXPECT_TRUE(scope->isVisible());
        // The limit itself is outside: 1900 ms leaves, 2000 ms does not.
        now = now.addMSecs(row.gapMs);
        scope->handleBack();

        EXPECT_EQ(exits.size(), row.leaves ? 1 : 0);
        EXPECT_EQ(scope->isVisible(), !row.leaves);
        if (!row.leaves) {
            EXPECT_TRUE(scope->isHintShown());
        }
    }
}

TEST_F(DoubleBackExitScopeTest, EscapeAndTheMouseBackButtonAreBackPresses)
{
    QSignalSpy exits(scope.get(), &DoubleBackExitScope::exitRequested);
    QTest::mouseClick(scope->child(), Qt::BackButton);
    ASSERT_TRUE(scope->isHintShown());
    const auto *hint = scope->findChild<QLabel *>(QStringLiteral("backExitHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), QStringLiteral("Tap back again to exit"));
    scope->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(QStringLiteral("back_exit_hint.png")));

    QApplication::setActiveWindow(scope.get());
    scope->child()->setFocus();
    // The clock has not moved since the mouse press, so this counts as a second press after 0 ms.
    // The key goes to the window with the focus on the child, so it has to reach the scope from
    // there.
    QTest::keyClick(scope->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(exits.size(), 1);
}

} // namespace
