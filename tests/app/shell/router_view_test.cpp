// The view of the current route: shells frame their child, covered pages survive until popped,
// back keys and the mouse's back button pop, back on the first page is reported, a page that
// navigates from its own slot survives that slot, and screens find their router. Saves PNGs.
#include "app/shell/route_error_page.h"
#include "app/shell/route_placeholder_screen.h"
#include "app/shell/router_view.h"
#include "app/shell/shell_placeholder_frame.h"
#include "platform/router/router.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace kestrel;
using router::Route;
using router::RouteState;

// The lambda keeps only the pointer, so `name` must outlive the router that holds the builder.
// String literals do; the data of a temporary QByteArray would be gone by the time a route is
// built.
Route::Builder placeholder(const char *name)
{
    return [name](const RouteState &state) { return new RoutePlaceholderScreen(QString::fromUtf8(name), state); };
}

// A screen whose button navigates away, as real screens do from their slots.
Route::Builder leavingScreen()
{
    return [](const RouteState &) {
        auto *button = new QPushButton(QStringLiteral("Done"));
        // The router is looked up when the click comes, not while the builder runs, because a
        // freshly built button has no parent yet through which a router could be found. The button
        // is also the connection's context, so the connection ends with it.
        QObject::connect(button, &QPushButton::clicked, button,
                         [button] { RouterView::routerFor(button)->go(QStringLiteral("/quotes")); });
        return button;
    };
}

// `/login` and `/leave` stand outside the shell, while `/quotes` and its child are framed by it.
// The child's path is relative, so the edit page is reached as `/quotes/<id>/edit`.
std::unique_ptr<router::Router> makeRouter()
{
    router::Router::Options options;
    options.initialLocation = QStringLiteral("/quotes");
    options.routes = {
        Route::path(QStringLiteral("/login"), placeholder("LoginScreen")),
        Route::path(QStringLiteral("/leave"), leavingScreen()),
        Route::shell([](const RouteState &, QObject *child) {
                         return new ShellPlaceholderFrame(QStringLiteral("Kestrel SA"), qobject_cast<QWidget *>(child));
                     },
                     {Route::path(QStringLiteral("/quotes"), placeholder("QuotesScreen"),
                                  {Route::path(QStringLiteral(":quoteId/edit"), placeholder("CreateQuoteScreen"))})}),
    };
    return std::make_unique<router::Router>(std::move(options));
}

QString shownScreen(const RouterView &view)
{
    // The cast comes first because findChild() searches only descendants: a screen without a shell
    // is itself the current page and would be missed. A page that neither is nor holds a
    // placeholder, such as the error page, gives an empty string.
    if (auto *screen = qobject_cast<RoutePlaceholderScreen *>(view.currentPage()))
        return screen->screenName();
    if (auto *screen = view.currentPage()->findChild<RoutePlaceholderScreen *>())
        return screen->screenName();
    return {};
}

void savePng(QWidget &widget, const QString &name)
{
    widget.resize(900, 600);
    widget.show();
    // Lets the pending resize and layout events run, so that the grab shows the page at its new
    // size.
    QCoreApplication::processEvents();
    widget.grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(name));
}

TEST(RouterViewTest, ShowsTheRouteInsideItsShellAndKeepsCoveredPages)
{
    auto appRouter = makeRouter();
    RouterView view(*appRouter);
    auto *frame = qobject_cast<ShellPlaceholderFrame *>(view.currentPage());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(shownScreen(view), "QuotesScreen");
    // A QPointer turns null when its widget is destroyed, which lets the end of the test tell a
    // released page from one that is merely hidden.
    QPointer<QWidget> quotes = view.currentPage();

    appRouter->push(QStringLiteral("/quotes/q-1042/edit?clientName=Acme%20Plumbing"));
    EXPECT_EQ(shownScreen(view), "CreateQuoteScreen");
    savePng(view, QStringLiteral("router_view_shell_placeholder.png"));

    appRouter->pop();
    EXPECT_EQ(view.currentPage(), quotes.data()) << "the covered page is shown again, not rebuilt";

    appRouter->go(QStringLiteral("/nowhere"));
    auto *error = qobject_cast<RouteErrorPage *>(view.currentPage());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->error(), "Page not found: /nowhere");
    savePng(view, QStringLiteral("router_view_not_found.png"));
    // Widgets given to deleteLater() go only when their DeferredDelete event is delivered, and
    // processEvents() does not deliver it outside a running event loop. The test therefore sends
    // these events itself before it looks at the pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(quotes.isNull()) << "pages that left the stack are released";
}

TEST(RouterViewTest, BackActionsPopAndTheFirstPageReportsBack)
{
    auto appRouter = makeRouter();
    RouterView view(*appRouter);
    view.show();
    QSignalSpy unhandled(&view, &RouterView::backUnhandled);

    const auto pressBack = [&](int which) {
        // The input goes to a label deep inside the page, so it counts only if the view notices
        // back input aimed at a descendant. The target is looked up on each press because the
        // previous pop changed the page.
        QWidget *target = view.currentPage()->findChild<QLabel *>();
        switch (which) {
        case 0: QTest::keyClick(target, Qt::Key_Escape); break;
        case 1: QTest::keyClick(target, Qt::Key_Left, Qt::AltModifier); break;
        default: QTest::mouseClick(target, Qt::BackButton); break;
        }
    };
    // Each round stacks `/login` and then the edit page on `/quotes`. The first press uncovers
    // `/login` and the second `/quotes`, so the stack is back where it began and the next kind of
    // input meets the same start.
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        appRouter->push(QStringLiteral("/login"));
        appRouter->push(QStringLiteral("/quotes/q1/edit"));
        pressBack(which);
        EXPECT_EQ(appRouter->location(), "/login");
        pressBack(which);
        EXPECT_EQ(appRouter->location(), "/quotes");
    }
    EXPECT_EQ(unhandled.count(), 0);
    // Only the first page is left, so there is nothing to pop: the signal is emitted once and the
    // location stays.
    view.handleBack();
    EXPECT_EQ(unhandled.count(), 1);
    EXPECT_EQ(appRouter->location(), "/quotes");
}

TEST(RouterViewTest, AScreenNavigatingFromItsOwnSlotSurvivesTheSlot)
{
    auto appRouter = makeRouter();
    RouterView view(*appRouter);
    view.show();
    appRouter->go(QStringLiteral("/leave"));
    auto *button = qobject_cast<QPushButton *>(view.currentPage());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(RouterView::routerFor(button), appRouter.get());
    // The click handler calls go(), which takes this button off the stack while its own `clicked`
    // signal is still being emitted. Deleting the page right there would leave the button's code
    // running on a dead object.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(appRouter->location(), "/quotes");
    EXPECT_EQ(shownScreen(view), "QuotesScreen");
    EXPECT_EQ(RouterView::routerFor(nullptr), nullptr);
}

} // namespace
