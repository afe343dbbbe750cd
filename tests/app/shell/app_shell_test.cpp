// The owner shell: the side rail from 860 logical pixels on and the bottom bar below, switched by
// resizing without losing the page; navigation from the rail, the Settings row, the bottom bar and
// the More sheet (which opens, drags, and closes by Esc, its close button and a click outside).
// Saves pictures of the wide and narrow shell in two presets.
#include "app/shell/bottom_nav_bar.h"
#include "app/shell/bottom_nav_item.h"
#include "app/shell/more_sheet.h"
#include "app/shell/more_sheet_row.h"
#include "app/ui/kt_icon_button.h"
#include "app/shell/side_rail.h"
#include "app/shell/side_rail_entry.h"
#include "tests/app/shell/shell_fixture.h"

#include <QPointer>
#include <QTest>

using namespace kestrel;

namespace {

// Drives the owner shell as a user would, by opening a location at a given width, resizing, and
// clicking its widgets, then reads back the router location, the stack and the widgets' state. The
// shared fixture supplies the router, the current shell and the helpers for opening, resizing and
// saving pictures. The width given to open() decides which navigation is there to click, so the
// rail tests use 1100 and the bottom bar tests 600. Several tests let Qt process pending events
// between an action and its checks.
class AppShellTest : public test::ShellFixture {};

// Keeps the order of the rail, so a comparison with a list checks the order and also that no other
// entry is active. The Settings row is read separately through settingsRow().
QStringList activeRailPaths(const AppShell &shell)
{
    QStringList paths;
    for (const SideRailEntry *entry : shell.sideRail()->entries()) {
        if (entry->isActive())
            paths << entry->path();
    }
    return paths;
}

TEST_F(AppShellTest, TheWindowWidthChoosesRailOrBarAndKeepsThePage)
{
    open("/quotes", 860);
    ASSERT_NE(shell(), nullptr);
    // A QPointer turns null if the page is deleted, so a rebuilt page fails the comparison in the
    // loop instead of leaving a dangling pointer.
    QPointer<QWidget> page = shell()->content();
    const struct {
        int width;
        bool rail;
    } cases[] = {{860, true}, {859, false}, {1280, true}, {480, false}, {860, true}};
    // The widths cross the limit in both directions, and 860 and 859 are the two sides of it: 860
    // still has the rail, 859 has the bar.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        resize(c.width);
        EXPECT_EQ(shell()->isWide(), c.rail);
        EXPECT_EQ(shell()->sideRail()->isVisible(), c.rail);
        EXPECT_EQ(shell()->bottomBar()->isVisible(), !c.rail);
        ASSERT_EQ(shell()->content(), page.data()) << "the page survives the switch";
        EXPECT_TRUE(page->isVisible());
        // The rail takes its width from the page, while the bar takes none: at 859 the page is 859
        // wide, at 860 it is 860 less SideRail::kWidth.
        EXPECT_EQ(page->width(), c.rail ? c.width - SideRail::kWidth : c.width);
    }
}

// More than one entry can be active: "/fleet/live-map" begins with "/fleet" and also has an entry
// of its own, while "/quotes/create" marks only "/quotes".
TEST_F(AppShellTest, TheRailMarksEveryEntryTheLocationStartsWith)
{
    const struct {
        const char *location;
        QStringList active;
        bool settings;
    } cases[] = {
        {"/fleet/live-map", {"/fleet", "/fleet/live-map"}, false},
        {"/quotes/create", {"/quotes"}, false},
        {"/settings/guide", {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location);
        open(c.location, 1100);
        EXPECT_EQ(activeRailPaths(*shell()), c.active);
        EXPECT_EQ(shell()->sideRail()->settingsRow()->isActive(), c.settings);
    }
}

TEST_F(AppShellTest, RailAndSettingsClicksReplaceTheLocation)
{
    open("/quotes/create", 1100);
    QTest::mouseClick(shell()->sideRail()->entryFor("/invoices"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(location(), "/invoices");
    // A stack of one means there is no earlier page to go back to after a rail click.
    EXPECT_EQ(m_router->stack().size(), 1) << "replaced, not stacked";
    EXPECT_EQ(activeRailPaths(*shell()), QStringList{"/invoices"});

    QTest::mouseClick(shell()->sideRail()->settingsRow(), Qt::LeftButton);
    EXPECT_EQ(location(), "/settings");
    EXPECT_TRUE(shell()->sideRail()->settingsRow()->isActive());
}

TEST_F(AppShellTest, TheBottomBarSelectsByLocation)
{
    const struct {
        const char *location;
        int index;
    } cases[] = {{"/dashboard", 0}, {"/quotes/create", 1}, {"/invoices", 2}, {"/clients", 3},
                 {"/deals/add", 3}, {"/settings", 4}, {"/products", 4}, {"/fleet/live-map", 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location);
        // Deals shares index 3 with Clients, and locations without an item of their own, such as
        // "/products", fall to index 4, the More item.
        EXPECT_EQ(ShellDestinations::currentNavIndex(c.location), c.index);
    }
    open("/deals/add", 600);
    EXPECT_EQ(shell()->bottomBar()->selectedIndex(), 3);
    EXPECT_TRUE(shell()->bottomBar()->item(3)->isSelected());
    EXPECT_FALSE(shell()->bottomBar()->item(0)->isSelected());
}

TEST_F(AppShellTest, BottomBarTapsNavigateUnlessAlreadyThere)
{
    // Item 3 is already selected on "/deals", yet tapping it must navigate. On "/quotes/create"
    // the tapped item 1 is selected too and must not. The selected index alone therefore cannot
    // decide whether a tap is ignored; the location has to.
    open("/deals", 600);
    QTest::mouseClick(shell()->bottomBar()->item(3), Qt::LeftButton);
    EXPECT_EQ(location(), "/clients") << "Clients while on Deals";
    QCoreApplication::processEvents();

    m_router->go("/quotes/create");
    QCoreApplication::processEvents();
    // Comparing the shell as well as the location catches a navigation to the same place that
    // would rebuild the page and lose its state.
    QPointer<AppShell> before = shell();
    QTest::mouseClick(shell()->bottomBar()->item(1), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(location(), "/quotes/create") << "Quotes while on a quote page does nothing";
    EXPECT_EQ(shell(), before.data());

    QTest::mouseClick(shell()->bottomBar()->item(0), Qt::LeftButton);
    EXPECT_EQ(location(), "/dashboard");
    EXPECT_EQ(m_router->stack().size(), 1);
}

TEST_F(AppShellTest, TheMoreSheetOpensAndClosesEveryWay)
{
    open("/dashboard", 600, 800);
    // Opens the sheet by its bar item, as a user does, and returns whatever the shell then holds,
    // null if nothing opened. Each way of closing starts with a new call, because the earlier
    // pointer must not be used once its sheet has closed.
    const auto openSheet = [this]() -> MoreSheet * {
        QTest::mouseClick(shell()->bottomBar()->item(ShellDestinations::kMoreIndex), Qt::LeftButton);
        QCoreApplication::processEvents();
        return shell()->moreSheet();
    };

    MoreSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(location(), "/dashboard") << "More is no route";
    EXPECT_TRUE(sheet->isVisible());
    // The sheet covers the whole shell and its panel only part of it, so a click on the backdrop
    // is received by the sheet itself.
    EXPECT_EQ(sheet->geometry(), shell()->rect());
    EXPECT_EQ(sheet->panel()->height(), 480) << "0.6 of the window";
    EXPECT_EQ(sheet->rows().size(), 15);
    savePng("shell_more_sheet.png");

    // Esc from inside the sheet closes it and does not reach the page behind.
    QTest::keyClick(sheet->rows().first(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(shell()->moreSheet(), nullptr);
    EXPECT_EQ(location(), "/dashboard");

    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(shell()->moreSheet(), nullptr);

    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // The panel takes 480 of the 800 pixels and leaves 320 of backdrop above it; y = 100 falls
    // well inside that.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(300, 100)); // on the dimmed backdrop
    QCoreApplication::processEvents();
    EXPECT_EQ(shell()->moreSheet(), nullptr);
    EXPECT_EQ(location(), "/dashboard");

    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    MoreSheetRow *products = sheet->rows().at(1);
    // The row is picked by position, so a changed order stops the test here instead of clicking
    // another destination.
    ASSERT_EQ(products->path(), "/products");
    QTest::mouseClick(products, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(location(), "/products");
    EXPECT_EQ(shell()->moreSheet(), nullptr);
    // "/products" has no bar item, so More stays selected after the sheet has closed.
    EXPECT_EQ(shell()->bottomBar()->selectedIndex(), ShellDestinations::kMoreIndex);
}

TEST_F(AppShellTest, TheMoreSheetDragsWithinItsBounds)
{
    open("/dashboard", 600, 800);
    shell()->showMoreSheet();
    MoreSheet *sheet = shell()->moreSheet();
    ASSERT_NE(sheet, nullptr);
    QWidget *grip = sheet->dragArea();
    const QPoint grab(grip->width() / 3, 6);
    // Plays one whole drag of dy pixels, negative for up. The move event is built by hand so that
    // it reports the left button as held and, as Qt does for moves, no button as changed.
    const auto dragBy = [&](int dy) {
        QTest::mousePress(grip, Qt::LeftButton, {}, grab);
        QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(0, dy)), grip->mapToGlobal(QPointF(grab + QPoint(0, dy))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grip, &move);
        QTest::mouseRelease(grip, Qt::LeftButton, {}, grab + QPoint(0, dy));
    };
    dragBy(-80); // up by 0.1 of 800
    EXPECT_NEAR(sheet->heightFraction(), 0.7, 0.01);
    // From 0.7 this asks for 0.7 + 400 / 800 = 1.2, so the upper bound must hold it.
    dragBy(-400);
    EXPECT_DOUBLE_EQ(sheet->heightFraction(), MoreSheet::kMaxFraction);
    // Down by 700 / 800 = 0.875, which passes the lower bound from any fraction up to 1; the 240
    // pixels checked below are 0.3 of 800.
    dragBy(700);
    EXPECT_DOUBLE_EQ(sheet->heightFraction(), MoreSheet::kMinFraction);
    EXPECT_EQ(sheet->panel()->height(), 240);

    // Widening the window hands over to the rail, which needs no sheet.
    resize(1000, 800);
    EXPECT_EQ(shell()->moreSheet(), nullptr);
}

TEST_F(AppShellTest, PicturesOfTheShellInTwoPresets)
{
    saveCompanyName("Karoo Build & Supply");
    for (const char *preset : {"kestrel", "midnight_teal"}) {
        // The preset is applied before the shell is opened, so each picture is taken of a shell
        // opened under it. The widths 1200 and 420 lie on either side of the 860 limit and give
        // one rail and one bar picture per preset.
        AppTheme::apply(ThemePreset::fromId(QString::fromUtf8(preset)));
        open("/fleet/live-map", 1200, 780);
        savePng(QStringLiteral("shell_wide_%1.png").arg(preset));
        open("/quotes", 420, 780);
        savePng(QStringLiteral("shell_narrow_%1.png").arg(preset));
    }
}

} // namespace
