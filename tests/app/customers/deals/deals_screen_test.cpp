// The pipeline offscreen over operations whose answers the test hands out: what a failed or late
// load leaves on screen, deals of an unknown stage, the one-at-a-time conversion, and the slider's
// step grid.
#include "app/core/app_exception.h"
#include "app/core/detach.h"
#include "app/customers/deals/add_deal_screen.h"
#include "app/customers/deals/deal_card_delegate.h"
#include "app/customers/deals/deals_screen.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_theme.h"
#include "app/ui/dialog_answer.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/theme_preset.h"
#include "app/ui/ui_timing.h"

#include <QApplication>
#include <QListView>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kestrel {
namespace {

// Every call waits for its own answer: a list of "stage:title" texts, or "fail".
std::vector<std::unique_ptr<DialogAnswer>> g_loads;
// One gate is added per call, in call order, so a test picks a call by its index. The gates sit
// behind unique_ptr so that a waiting call's pointer survives when the vector grows.
std::vector<std::unique_ptr<DialogAnswer>> g_converts;
// Counts the calls that reached the operation; a conversion the screen turns down leaves it
// unchanged.
int g_convertCalls = 0;

// The id is the title in lower case, so two deals in one test need titles that differ by more than
// case.
Deal deal(const QString &stage, const QString &title, double value = 100)
{
    Deal d;
    d.id = title.toLower();
    d.title = title;
    d.stage = stage;
    d.value = value;
    return d;
}

QCoro::Task<QList<DealStageGroup>> heldLoad()
{
    g_loads.push_back(std::make_unique<DialogAnswer>());
    // Taken before the wait, since a later load may add to the vector while this one is suspended.
    DialogAnswer *answer = g_loads.back().get();
    const QVariant given = co_await answer->wait();
    if (given.toString() == QLatin1String("fail"))
        throw AppException(QStringLiteral("Backend down"));
    QList<Deal> deals;
    for (const QVariant &row : given.toList()) {
        // A row must hold a colon: "won:Website" gives stage "won" and title "Website", and
        // without one there is no second part to read.
        const QStringList parts = row.toString().split(QLatin1Char(':'));
        deals.append(deal(parts.at(0), parts.at(1)));
    }
    // Grouping goes through the app's own function, so the unknown stage test exercises it too.
    co_return groupDealsByStage(deals);
}

// The deal id and the target are ignored; tests tell the calls apart by their order in g_converts.
QCoro::Task<QString> heldConvert(QString, DealsScreen::Conversion)
{
    ++g_convertCalls;
    g_converts.push_back(std::make_unique<DialogAnswer>());
    DialogAnswer *answer = g_converts.back().get();
    const QVariant given = co_await answer->wait();
    if (given.toString() == QLatin1String("fail"))
        throw AppException(QStringLiteral("Deal not found"));
    co_return given.toString();
}

class DealsScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTheme::apply(ThemePreset::all().front());
        UiTiming::setScale(0);
        // The globals outlive a test and are emptied before the screen is built, because the
        // screen starts its first load without being asked and that load must land at index 0.
        g_loads.clear();
        g_converts.clear();
        g_convertCalls = 0;
        DealsScreen::Operations operations;
        operations.load = heldLoad;
        operations.moveStage = [](QString, QString) -> QCoro::Task<> { co_return; };
        operations.remove = [](QString) -> QCoro::Task<> { co_return; };
        operations.convert = heldConvert;
        screen = std::make_unique<DealsScreen>(std::move(operations), nullptr);
        screen->resize(1440, 920);
        screen->show();
    }
    void TearDown() override
    {
        // Both answers below avoid "fail", so the remaining calls end by returning and not by
        // throwing.
        screen.reset();
        // Calls still waiting end now, on a screen that is gone, so none is left suspended.
        for (auto &gate : g_loads)
            gate->give(QVariant(QStringList()));
        for (auto &gate : g_converts)
            gate->give(QVariant(QStringLiteral("gone")));
        // Lets the resumed calls finish before the next SetUp frees their gates.
        QCoreApplication::processEvents();
    }

    // Answers the newest load, then runs the event loop so the screen can take the result in. The
    // ASSERT leaves this helper, not the test that called it.
    void answerLoad(const QVariant &rows)
    {
        ASSERT_FALSE(g_loads.empty());
        g_loads.back()->give(rows);
        QCoreApplication::processEvents();
    }
    int cards(DealStage stage) const { return screen->list(stage)->model()->rowCount(); }
    // isVisible() is also false while a parent is hidden, so this relies on the show() in SetUp.
    bool emptyShown() const { return screen->findChild<QWidget *>(QStringLiteral("dealsEmpty"))->isVisible(); }

    std::unique_ptr<DealsScreen> screen;
};

TEST_F(DealsScreenTest, FailedLoadsKeepTheLastGoodColumnsSilently)
{
    EXPECT_TRUE(screen->isLoading());
    answerLoad(QStringLiteral("fail"));
    EXPECT_FALSE(screen->isLoading());
    EXPECT_TRUE(emptyShown()); // a first load that fails is the empty pipeline, no message
    EXPECT_EQ(KtMessageBar::current(screen.get()), nullptr);

    // Opens a second gate, which answerLoad then finds at the back of g_loads.
    detach(screen->load(), screen.get());
    answerLoad(QStringList({"won:Website", "lead:Audit"}));
    EXPECT_EQ(cards(DealStage::Won), 1);
    EXPECT_FALSE(emptyShown());

    // While a reload runs, and after it fails, the columns stay.
    detach(screen->load(), screen.get());
    EXPECT_EQ(cards(DealStage::Lead), 1);
    answerLoad(QStringLiteral("fail"));
    EXPECT_EQ(cards(DealStage::Lead), 1);
    // The count still comes from the one "won" deal of the last good load.
    EXPECT_EQ(screen->headerTitle(DealStage::Won), "WON (1)");
}

TEST_F(DealsScreenTest, AnOlderAnswerArrivingAfterANewerOneIsDropped)
{
    answerLoad(QStringList({"lead:Audit"}));
    detach(screen->load(), screen.get()); // before a move
    detach(screen->load(), screen.get()); // after it
    // Index 0 is the load from SetUp, 1 the one before the move and 2 the one after. Answering 2
    // and then 1 reverses the order in which they were asked.
    ASSERT_EQ(g_loads.size(), 3u);
    g_loads.at(2)->give(QStringList({"qualified:Audit"}));
    QCoreApplication::processEvents();
    g_loads.at(1)->give(QStringList({"lead:Audit"}));
    QCoreApplication::processEvents();
    // Had the late answer been applied, Audit would be back in Lead and these counts would be 0
    // and 1.
    EXPECT_EQ(cards(DealStage::Qualified), 1);
    EXPECT_EQ(cards(DealStage::Lead), 0);
}

// The load succeeds and brings two deals, yet neither fits a column, so the empty view cannot
// depend on the number of rows received.
TEST_F(DealsScreenTest, DealsOfNoKnownStageLeaveThePipelineEmpty)
{
    answerLoad(QStringList({"archived:Old", "parked:Older"}));
    EXPECT_TRUE(emptyShown());
    for (DealStage stage : DealStages::all())
        EXPECT_EQ(cards(stage), 0);
}

TEST_F(DealsScreenTest, OneConversionOfADealAtATimeAndAFailureStaysOnTheScreen)
{
    answerLoad(QStringList({"proposal:Website", "proposal:Logo"}));
    // Index 2 is the proposal column, with deals in the order loaded. Both are copied, so they
    // stay usable if the screen replaces its groups.
    const Deal website = screen->groups().at(2).deals.at(0);
    const Deal logo = screen->groups().at(2).deals.at(1);
    screen->convert(website, DealsScreen::Conversion::Quote);
    screen->convert(website, DealsScreen::Conversion::Invoice);
    screen->convert(logo, DealsScreen::Conversion::Project); // another deal is free to convert
    // The quote for website and the project for logo got through. The invoice for website was
    // dropped although its target differs, so the lock is per deal and not per target.
    EXPECT_EQ(g_convertCalls, 2);
    EXPECT_TRUE(screen->isConverting(website.id));

    // Gate 0 is website's quote; gate 1, logo's project, stays unanswered, which is why logo is
    // still converting below.
    g_converts.at(0)->give(QStringLiteral("fail"));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        KtMessageBar *bar = KtMessageBar::current(screen.get());
        return bar && bar->text() == "Error: Exception: Deal not found";
    }));
    EXPECT_FALSE(screen->isConverting(website.id));
    EXPECT_TRUE(screen->isConverting(logo.id));
    screen->convert(website, DealsScreen::Conversion::Invoice); // free again after the failure
    EXPECT_EQ(g_convertCalls, 3);
}

TEST_F(DealsScreenTest, TheArrowUnderThePointerLightsUp)
{
    answerLoad(QStringList({"lead:Audit"}));
    QListView *lead = screen->list(DealStage::Lead);
    // The card's rectangle is in viewport coordinates, which partRect, the grabbed image and the
    // mouse event all share.
    const QRect card = lead->visualRect(lead->model()->index(0, 0));
    const Deal audit = screen->groups().front().deals.front();
    const QPoint arrow = DealCardDelegate::partRect(card, DealCardDelegate::Part::Forward, audit).center();
    const auto colourAtArrow = [&] {
        QCoreApplication::processEvents();
        // Sampled 8 pixels up and left of the centre, where the expected colours are those of the
        // button's fill.
        return lead->viewport()->grab().toImage().pixelColor(arrow + QPoint(-8, -8));
    };
    const QColor resting = colourAtArrow();
    QMouseEvent move(QEvent::MouseMove, QPointF(arrow), lead->viewport()->mapToGlobal(QPointF(arrow)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // Delivered straight to the viewport, so the real cursor does not matter.
    QApplication::sendEvent(lead->viewport(), &move);
    const QColor hovered = colourAtArrow();
    EXPECT_EQ(resting, AppColors::primarySoft());
    EXPECT_EQ(hovered, AppColors::primary());
}

TEST(ProbabilitySlider, StepsOfFiveFromAnyValueByKeyboard)
{
    // A key goes to the next multiple of five in its direction: 33 moves to 35 or 30, while 35,
    // already on the grid, moves a whole step to 40 or 30. The ends hold at 0 and 100, and Page Up
    // from 33 steps like the right arrow.
    const struct {
        int from;
        Qt::Key key;
        int to;
    } cases[] = {
        {33, Qt::Key_Right, 35}, {33, Qt::Key_Left, 30}, {35, Qt::Key_Right, 40}, {35, Qt::Key_Left, 30},
        {0, Qt::Key_Left, 0},    {100, Qt::Key_Right, 100}, {98, Qt::Key_Right, 100}, {33, Qt::Key_PageUp, 35},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 key %2").arg(c.from).arg(int(c.key)).toStdString());
        // A new slider per row keeps one case from affecting the next.
        ProbabilitySlider slider;
        slider.setValue(c.from);
        EXPECT_EQ(slider.value(), c.from); // a stored value off the grid is kept as it is
        QTest::keyClick(&slider, c.key);
        EXPECT_EQ(slider.value(), c.to);
    }
}

} // namespace
} // namespace kestrel
