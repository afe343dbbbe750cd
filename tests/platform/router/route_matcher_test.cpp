// Matching a path against a route table: table order, fixed segments before parameters, child
// routes relative to their parent, shells that consume nothing, and the parent of a child route.
#include "platform/router/route.h"
#include "platform/router/route_matcher.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

using namespace kestrel::router;

// The returned builder makes a bare QObject carrying the route's name, so a case learns which
// route matched by building the leaf and reading objectName. The lambda keeps the pointer, not the
// text, so name must outlive the table; the literals passed here do.
Route::Builder named(const char *name)
{
    return [name](const RouteState &) {
        auto *screen = new QObject;
        screen->setObjectName(QString::fromUtf8(name));
        return screen;
    };
}

// Hands the child straight back. A shell of this kind still counts as a step in the match chain,
// though it adds nothing to the path.
Route::ShellBuilder frame()
{
    return [](const RouteState &, QObject *child) { return child; };
}

const std::vector<Route> &table()
{
    // Order is part of what is tested: "add" comes before ":ticketId", which would also accept
    // that segment. Routes directly under a shell keep their leading slash, while children of a
    // path route are written relative to it.
    static const std::vector<Route> routes{
        Route::path("/login", named("login")),
        Route::shell(frame(),
                     {Route::path("/support", named("tickets"),
                                  {Route::path("add", named("addTicket")),
                                   Route::path(":ticketId/edit", named("editTicket")),
                                   Route::path(":ticketId", named("ticket"))}),
                      Route::path("/fleet", named("fleet"),
                                  {Route::path("driver/:driverId/trips", named("driverTrips"))}),
                      Route::path("/finance/expenses", named("expenses"))}),
        Route::shell(frame(),
                     {Route::path("/w/projects/add", named("addProject")),
                      Route::path("/w/projects/:projectId/tasks", named("tasks"),
                                  {Route::path(":taskId/edit", named("editTask"))})}),
    };
    return routes;
}

struct MatchCase {
    const char *path;
    const char *screen; // nullptr: no route
    QMap<QString, QString> params;
    // The parent's path with its parameters filled in; empty when the only ancestor is a shell.
    const char *parent;
    int depth; // routes in the chain, shells included
};

class RouteMatcherTest : public testing::TestWithParam<MatchCase> {};

TEST_P(RouteMatcherTest, FindsTheRouteItsParametersAndItsParent)
{
    const MatchCase &c = GetParam();
    const auto match = RouteMatcher::match(table(), QString::fromUtf8(c.path));
    // A row without a screen stops here, so its params, parent and depth are never compared.
    if (!c.screen) {
        EXPECT_FALSE(match.has_value());
        return;
    }
    ASSERT_TRUE(match.has_value());
    // The builder returns a parentless object, so the unique_ptr has to free it.
    std::unique_ptr<QObject> screen(match->leaf().builder()(RouteState{}));
    EXPECT_EQ(screen->objectName().toStdString(), c.screen);
    EXPECT_EQ(match->pathParameters, c.params);
    EXPECT_EQ(match->parentPath.toStdString(), c.parent);
    EXPECT_EQ(static_cast<int>(match->chain.size()), c.depth);
}

// Repeated and trailing slashes are ignored, and "d%201" arrives decoded as "d 1". "/finance"
// fails because it is just the beginning of a route, "/Login" because case counts.
INSTANTIATE_TEST_SUITE_P(
    Paths, RouteMatcherTest,
    testing::Values(
        MatchCase{"/login", "login", {}, "", 1},
        MatchCase{"/support", "tickets", {}, "", 2},
        // "add" is listed first, so it is never taken for a ticket id.
        MatchCase{"/support/add", "addTicket", {}, "/support", 3},
        MatchCase{"/support//add", "addTicket", {}, "/support", 3},
        MatchCase{"/support/", "tickets", {}, "", 2},
        MatchCase{"/support/t-9", "ticket", {{"ticketId", "t-9"}}, "/support", 3},
        MatchCase{"/support/t-9/edit", "editTicket", {{"ticketId", "t-9"}}, "/support", 3},
        MatchCase{"/fleet/driver/d%201/trips", "driverTrips", {{"driverId", "d 1"}}, "/fleet", 3},
        MatchCase{"/finance/expenses", "expenses", {}, "", 2},
        MatchCase{"/w/projects/add", "addProject", {}, "", 2},
        MatchCase{"/w/projects/p7/tasks", "tasks", {{"projectId", "p7"}}, "", 2},
        MatchCase{"/w/projects/p7/tasks/k3/edit", "editTask", {{"projectId", "p7"}, {"taskId", "k3"}},
                  "/w/projects/p7/tasks", 3},
        // A failed deeper try leaves no parameters behind.
        MatchCase{"/w/projects/p7/edit", nullptr, {}, "", 0},
        MatchCase{"/finance", nullptr, {}, "", 0},
        MatchCase{"/Login", nullptr, {}, "", 0},
        MatchCase{"/support/t-9/edit/more", nullptr, {}, "", 0},
        MatchCase{"/", nullptr, {}, "", 0}));

TEST(RouteStateTest, ReadsTheQueryByNameAndTellsAbsentFromEmpty)
{
    // The value is split off before it is decoded: "%26" becomes an ampersand inside "Acme & Sons"
    // instead of starting another parameter.
    const RouteState state = RouteState::fromLocation("/deals/add?clientId=c1&clientName=Acme%20%26%20Sons&note=");
    EXPECT_EQ(state.path, "/deals/add");
    EXPECT_EQ(state.queryParameter("clientName"), QString("Acme & Sons"));
    EXPECT_EQ(state.queryParameter("note"), QString(""));
    EXPECT_FALSE(state.queryParameter("projectId").has_value());
    // Names must match whole: "clientName" does not answer for "name", so the fallback is
    // returned.
    EXPECT_EQ(state.queryParameter("name", "Driver"), "Driver");
}

} // namespace
