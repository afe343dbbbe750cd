// The owner's guided tour over the shell: when it shows, the stored step (clamped), following the
// route until a button is pressed, Next/Back/Skip/Finish storing progress first, the overlay's
// layout and input, and pictures of the tour on wide and narrow windows.
#include "app/core/storage_service.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_text_button.h"
#include "app/shell/route_error_page.h"
#include "app/tour/walkthrough_controller.h"
#include "app/tour/walkthrough_overlay.h"
#include "tests/app/shell/shell_fixture.h"

#include <QLabel>
#include <QTest>

#include <cstdlib>

using namespace kestrel;
using kestrel::test::runTask;

namespace {

class WalkthroughTourTest : public test::ShellFixture {
protected:
    WalkthroughTourTest() { m_extraPaths << QStringLiteral("/inbox"); } // a shell page no step matches

    // Opens the shell with the owner's stored tour progress.
    void openTour(const QString &at, int storedIndex, bool enabled = true, bool completed = false, int width = 1100)
    {
        // Both values are stored before open() builds the shell, so that its tour starts from
        // them. The index is written as given, even out of range, and each call replaces whatever
        // an earlier one in the same test left.
        runTask(StorageService::setOwnerWalkthroughEnabled(enabled));
        runTask(StorageService::setOwnerWalkthroughProgress(completed, storedIndex));
        open(at, width);
    }

    // Looked up from the view on every call, so it also works after a second open() and while the
    // current page is no shell.
    WalkthroughController *tour() const { return WalkthroughController::find(*m_view, WalkthroughAudience::Owner); }
    // The overlay is null while the tour is not shown, so card() and title() may be used only when
    // it is.
    WalkthroughCoachCard *card() const { return tour()->overlay()->card(); }
    QString title() const { return card()->titleLabel()->text(); }

    void press(QAbstractButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        // A button stores the progress before it moves the tour, so its work can be spread over
        // several turns of the event loop. One round could stop halfway.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    void go(const QString &where)
    {
        m_router->go(where);
        QCoreApplication::processEvents();
    }
};

TEST_F(WalkthroughTourTest, ShowsOnlyWhenEnabledAndNotCompleted)
{
    const struct {
        bool enabled, completed, shown;
    } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}, {false, true, false}};
    // The tour shows in just one of the four combinations, enabled and not completed. The
    // controller exists in all of them; without a tour it is hidden and has no overlay.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << c.completed);
        openTour("/quotes", 0, c.enabled, c.completed);
        ASSERT_NE(tour(), nullptr);
        EXPECT_EQ(tour()->isTourShown(), c.shown);
        EXPECT_EQ(tour()->isVisible(), c.shown);
        EXPECT_EQ(tour()->overlay() != nullptr, c.shown);
    }
}

TEST_F(WalkthroughTourTest, TheStoredIndexIsClampedIntoTheList)
{
    const struct {
        int stored, index;
        const char *counter;
    } cases[] = {{40, 17, "Step 18 of 18"}, {-3, 0, "Step 1 of 18"}, {2, 2, "Step 3 of 18"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        // `/inbox` matches no step, so following the route cannot move the index and the stored
        // value alone decides. With 18 steps, 40 is clamped to 17 and -3 to 0, and the counter
        // shows the index plus one.
        openTour("/inbox", c.stored);
        EXPECT_EQ(tour()->currentIndex(), c.index);
        EXPECT_EQ(card()->counterLabel()->text(), c.counter);
        EXPECT_EQ(title(), WalkthroughStep::ownerSteps()[c.index].title);
    }
}

TEST_F(WalkthroughTourTest, FollowsTheRouteUntilAButtonIsPressed)
{
    openTour("/dashboard", 0);
    EXPECT_EQ(title(), "Welcome to Kestrel SA");
    go("/quotes");
    EXPECT_EQ(tour()->currentIndex(), 1);
    EXPECT_EQ(title(), "Create your first Quote");
    // This location fits two steps: the settings step at index 13, whose route it begins with, and
    // the Usage Guide at 17. The lower index is taken.
    go("/settings/guide");
    EXPECT_EQ(title(), "Settings & Guide") << "the first match wins";
    EXPECT_EQ(StorageService::getOwnerWalkthroughStepIndex(), 0) << "following the route is not stored";

    // Next counts from the step being followed, not from the stored 0: 13 becomes 14, which is
    // stored and whose page is opened. From here on the buttons decide the step, and the route is
    // no longer followed.
    press(card()->nextButton());
    EXPECT_EQ(tour()->currentIndex(), 14);
    EXPECT_EQ(StorageService::getOwnerWalkthroughStepIndex(), 14);
    EXPECT_EQ(location(), "/admin/timesheets");
    go("/quotes"); // by other means: the tour stays where the buttons put it
    EXPECT_EQ(tour()->currentIndex(), 14);
    EXPECT_TRUE(tour()->isVisible());
}

TEST_F(WalkthroughTourTest, NextWalksToTheUsageGuideAndCompletesOnTheLastStep)
{
    openTour("/sars", 16);
    // Goes from 16 to the last step, 17, whose location also fits step 13. If the route were still
    // followed, the tour would fall back there and never reach its end.
    press(card()->nextButton());
    EXPECT_EQ(title(), "Usage Guide") << "no jump back to Settings although the location begins with it";
    EXPECT_EQ(location(), "/settings/guide");
    EXPECT_EQ(StorageService::getOwnerWalkthroughStepIndex(), 17);
    EXPECT_FALSE(StorageService::isOwnerWalkthroughCompleted());

    // Next on the last step completes the tour. The stored index remains 17 and does not run on to
    // 18, which would lie outside the list.
    press(card()->nextButton());
    EXPECT_FALSE(tour()->isTourShown());
    EXPECT_FALSE(tour()->isVisible());
    EXPECT_TRUE(StorageService::isOwnerWalkthroughCompleted());
    EXPECT_EQ(StorageService::getOwnerWalkthroughStepIndex(), 17);
}

TEST_F(WalkthroughTourTest, BackStaysOnTheFirstStepAndOpensItsRoute)
{
    openTour("/clients", 2);
    // An ordinary step back, from 2 to 1, is stored and opens that step's page.
    press(card()->backButton());
    EXPECT_EQ(title(), "Create your first Quote");
    EXPECT_EQ(location(), "/quotes");
    EXPECT_EQ(StorageService::getOwnerWalkthroughStepIndex(), 1);

    openTour("/inbox", 0);
    // On the first step the index cannot go below 0, yet the button still acts: it opens the
    // step's own page, so the location changes from `/inbox` to `/dashboard`.
    press(card()->backButton());
    EXPECT_TRUE(tour()->isTourShown());
    EXPECT_EQ(tour()->currentIndex(), 0);
    EXPECT_EQ(StorageService::getOwnerWalkthroughStepIndex(), 0);
    EXPECT_EQ(location(), "/dashboard");
}

TEST_F(WalkthroughTourTest, SkipAndFinishStoreCompletionAndTheTourStaysAway)
{
    for (const bool skip : {true, false}) {
        SCOPED_TRACE(skip);
        openTour("/clients", 2);
        // The two buttons have different types, so one is cast to the common base to give the
        // conditional expression a single type. Either button marks the tour completed, keeps
        // index 2 and leaves the page as it is.
        press(skip ? card()->skipButton() : static_cast<QAbstractButton *>(card()->finishButton()));
        EXPECT_FALSE(tour()->isTourShown());
        EXPECT_TRUE(StorageService::isOwnerWalkthroughCompleted());
        EXPECT_EQ(StorageService::getOwnerWalkthroughStepIndex(), 2);
        EXPECT_EQ(location(), "/clients");

        // Calls open() directly, because openTour() would write the completed flag back to false
        // and bring the tour up again.
        open("/quotes", 1100); // the next start
        EXPECT_FALSE(tour()->isTourShown());
    }
}

TEST_F(WalkthroughTourTest, TheTourStaysOverAreasThatShowTheErrorPage)
{
    openTour("/inbox", 0);
    // If the controller were destroyed along with the shell page, this pointer would turn null,
    // and the comparisons below would fail even if a new controller had taken its place.
    QPointer<WalkthroughController> first = tour();
    go("/no-such-area");
    ASSERT_NE(qobject_cast<RouteErrorPage *>(m_view->currentPage()), nullptr);
    EXPECT_EQ(tour(), first.data());
    EXPECT_TRUE(first->isVisible());
    go("/quotes");
    EXPECT_EQ(tour(), first.data()) << "one controller for the life of the shell";
}

TEST_F(WalkthroughTourTest, TheOverlayCoversTheWindowAndHighlightsTheNavigation)
{
    const struct {
        int width;
        const char *at;
        int stored;
        QRect band;
    } cases[] = {
        {1100, "/inbox", 0, QRect(0, 0, 230, 720)},
        {700, "/inbox", 0, QRect(0, 630, 700, 90)},
        {1100, "/inbox", 17, QRect()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        openTour(c.at, c.stored, true, false, c.width);
        WalkthroughOverlay *overlay = tour()->overlay();
        EXPECT_EQ(overlay->geometry(), QRect(0, 0, c.width, 720));
        EXPECT_EQ(overlay->highlightRect(), c.band);
        const QRect cardBox = card()->geometry();
        // The card keeps 16 pixels free on each side until it reaches 720: a window of 1100 gives
        // 720, one of 700 gives 668.
        EXPECT_EQ(cardBox.width(), qMin(720, c.width - 32));
        // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge,
        // here 704.
        EXPECT_EQ(cardBox.bottom() + 1, 720 - 16);
        // Integer halves may differ by one. At 1100 the card spans 190 to 909, whose centre comes
        // out as 549, while half the window is 550.
        EXPECT_LE(std::abs(cardBox.center().x() - c.width / 2), 1) << "centred";
    }
}

TEST_F(WalkthroughTourTest, OnlyTheCoachCardTakesPointerInput)
{
    openTour("/inbox", 0);
    const QPoint onRail(100, 300);
    // childAt() returns the topmost visible child at the point, so this shows what a real pointer
    // would hit over the rail, which is 230 wide at this size.
    QWidget *hit = m_view->childAt(onRail);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit, tour()->overlay()) << "the dim layer is on top of the rail";
    // The point is in the view's coordinates, and it serves for the overlay too because the
    // overlay starts at the view's top left corner. Neither the left nor the back button may reach
    // the navigation below.
    QTest::mouseClick(hit, Qt::LeftButton, {}, onRail);
    QTest::mouseClick(hit, Qt::BackButton, {}, onRail);
    QCoreApplication::processEvents();
    EXPECT_EQ(location(), "/inbox");
    EXPECT_TRUE(card()->nextButton()->isEnabled());
    EXPECT_TRUE(card()->finishButton()->isEnabled());
}

TEST_F(WalkthroughTourTest, PicturesOfTheTour)
{
    openTour("/quotes", 0, true, false, 1280);
    // openTour() always opens at a height of 720, so the height for the picture is set afterwards,
    // and the overlay has to follow the resize.
    resize(1280, 800);
    savePng(QStringLiteral("walkthrough_wide.png"));
    openTour("/inbox", 0, true, false, 640);
    resize(640, 760);
    savePng(QStringLiteral("walkthrough_narrow.png"));
}

} // namespace
