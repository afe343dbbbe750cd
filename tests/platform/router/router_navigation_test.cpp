// The location stack and the redirect: go, push and pop with canPop (a child route pops to its
// parent), the redirect before every navigation and on refresh, an async redirect that a later
// navigation overtakes, and redirects that loop or fail ending on the error page.
#include "platform/router/router.h"
#include "tests/support/run_task.h"

#include <QCoroTimer>
#include <QTest>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace kestrel::router;
using namespace std::chrono_literals;
using kestrel::test::runTask;

Route::Builder none()
{
    return [](const RouteState &) { return nullptr; };
}

std::vector<Route> routes()
{
    return {Route::path("/login", none()),
            Route::path("/dashboard", none()),
            Route::path("/a", none()),
            Route::path("/b", none()),
            Route::path("/clients", none(), {Route::path(":clientId", none(), {Route::path("edit", none())})})};
}

// Redirects by a table the test changes as it goes; counts its runs.
struct ScriptedRedirect {
    std::map<QString, QString> to;
    std::chrono::milliseconds delay{0};
    int runs = 0;
    int answered = 0;

    Router::Redirect redirect()
    {
        return [this](const QString &location) -> QCoro::Task<std::optional<QString>> {
            ++runs;
            if (delay > 0ms)
                co_await QCoro::sleepFor(delay);
            ++answered;
            const auto it = to.find(location);
            co_return it == to.end() ? std::nullopt : std::optional<QString>(it->second);
        };
    }
};

QStringList locations(const Router &router)
{
    QStringList out;
    for (const RouterEntry &entry : router.stack())
        out.append(entry.state.location);
    return out;
}

std::unique_ptr<Router> makeRouter(ScriptedRedirect &script, QString initial = "/dashboard")
{
    Router::Options options;
    options.routes = routes();
    options.initialLocation = std::move(initial);
    options.redirect = script.redirect();
    return std::make_unique<Router>(std::move(options));
}

TEST(RouterNavigationTest, GoPushAndPopMoveTheStack)
{
    ScriptedRedirect script;
    auto router = makeRouter(script);
    EXPECT_EQ(locations(*router), QStringList{"/dashboard"});
    EXPECT_FALSE(router->canPop());

    router->push("/a");
    router->push("/clients/c1/edit?tab=2");
    EXPECT_EQ(locations(*router), (QStringList{"/dashboard", "/a", "/clients/c1/edit?tab=2"}));
    EXPECT_EQ(router->current().state.pathParameter("clientId"), "c1");
    EXPECT_EQ(router->current().state.queryParameter("tab"), QString("2"));
    const quint64 coveredId = router->stack().at(1).id;

    router->pop();
    EXPECT_EQ(locations(*router), (QStringList{"/dashboard", "/a"}));
    EXPECT_EQ(router->current().id, coveredId) << "the covered page comes back as it was";

    router->go("/clients/c1/edit");
    EXPECT_EQ(locations(*router), QStringList{"/clients/c1/edit"});
    // A child route alone on the stack pops to its parent, and on to the top-level route.
    ASSERT_TRUE(router->canPop());
    router->pop();
    EXPECT_EQ(locations(*router), QStringList{"/clients/c1"});
    router->pop();
    EXPECT_EQ(locations(*router), QStringList{"/clients"});
    EXPECT_FALSE(router->canPop());
    router->pop();
    EXPECT_EQ(locations(*router), QStringList{"/clients"});
}

TEST(RouterNavigationTest, RedirectRunsBeforeEveryNavigationAndOnRefresh)
{
    ScriptedRedirect script;
    auto router = makeRouter(script);
    script.to = {{"/b", "/login"}};

    router->push("/b");
    EXPECT_EQ(locations(*router), (QStringList{"/dashboard", "/login"})) << "push redirected";

    // The covered page is no longer allowed: popping goes to where the redirect says instead.
    router->go("/a");
    router->push("/dashboard");
    script.to = {{"/a", "/login"}};
    router->pop();
    EXPECT_EQ(locations(*router), QStringList{"/login"});

    // Refresh re-runs the rules on the current location, here on the refresh signal.
    QObject signaller;
    router->refreshOn(&signaller, &QObject::objectNameChanged);
    router->go("/dashboard");
    EXPECT_EQ(locations(*router), QStringList{"/dashboard"});
    script.to = {{"/dashboard", "/login"}};
    const int before = script.runs;
    signaller.setObjectName("signed out");
    EXPECT_GT(script.runs, before);
    EXPECT_EQ(locations(*router), QStringList{"/login"});

    // A refresh that changes nothing leaves the stack (and its pages) alone.
    const quint64 id = router->current().id;
    router->refresh();
    EXPECT_EQ(router->current().id, id);
}

TEST(RouterNavigationTest, InitialLocationPassesTheRedirect)
{
    ScriptedRedirect script;
    script.to = {{"/dashboard", "/login"}};
    auto router = makeRouter(script);
    EXPECT_EQ(locations(*router), QStringList{"/login"});
}

TEST(RouterNavigationTest, AsyncRedirectIsAwaitedAndTheLatestNavigationWins)
{
    ScriptedRedirect script;
    auto router = makeRouter(script);
    script.delay = 30ms;
    script.to = {{"/b", "/login"}};
    int changes = 0;
    QObject::connect(router.get(), &Router::changed, [&] { ++changes; });

    router->go("/a"); // overtaken before its redirect answers
    runTask(router->goAsync("/b"), 2s);
    EXPECT_EQ(locations(*router), QStringList{"/login"});
    EXPECT_EQ(changes, 1);

    // Let the overtaken navigation's redirect finish: it must not land afterwards.
    runTask(QCoro::sleepFor(60ms), 2s);
    EXPECT_EQ(locations(*router), QStringList{"/login"});
}

TEST(RouterNavigationTest, RouterGoneWhileTheRedirectWaitsIsHarmless)
{
    ScriptedRedirect script;
    auto router = makeRouter(script);
    script.delay = 20ms;
    router->go("/a");
    router.reset();
    // The redirect still answers after the router is gone; its answer must land nowhere.
    EXPECT_EQ(script.runs, 2) << "the first location's redirect and the one for /a";
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.answered == script.runs; }, 2000));
}

struct FailureCase {
    const char *name;
    std::map<QString, QString> to;
    int limit;
    const char *error;
};

class RouterFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(RouterFailureTest, EndsOnTheErrorPageInsteadOfHanging)
{
    const FailureCase &c = GetParam();
    ScriptedRedirect script;
    Router::Options options;
    options.routes = routes();
    options.initialLocation = "/dashboard";
    options.redirect = script.redirect();
    options.redirectLimit = c.limit;
    Router router(std::move(options));
    script.to = c.to;
    QStringList failures;
    QObject::connect(&router, &Router::navigationFailed, [&](const QString &error) { failures.append(error); });

    router.push("/a");
    ASSERT_EQ(router.stack().size(), 2);
    EXPECT_TRUE(router.current().failed());
    EXPECT_EQ(router.current().error.toStdString(), c.error);
    EXPECT_EQ(failures, QStringList{router.current().error});
    EXPECT_LE(script.runs, c.limit + 2);
}

INSTANTIATE_TEST_SUITE_P(
    Redirects, RouterFailureTest,
    testing::Values(FailureCase{"Loop", {{"/a", "/b"}, {"/b", "/a"}}, 5, "Redirect loop: /a → /b → /a"},
                    FailureCase{"LongChain",
                                {{"/a", "/a1"}, {"/a1", "/a2"}, {"/a2", "/a3"}, {"/a3", "/a4"}},
                                2,
                                "Too many redirects: /a → /a1 → /a2 → /a3"},
                    FailureCase{"NotFound", {{"/a", "/nowhere"}}, 5, "Page not found: /nowhere"}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST(RouterNavigationTest, FailingRedirectEndsOnTheErrorPage)
{
    Router::Options options;
    options.routes = routes();
    options.initialLocation = "/a";
    options.redirect = [](const QString &) -> QCoro::Task<std::optional<QString>> {
        throw std::runtime_error("no session store");
        co_return std::nullopt;
    };
    Router router(std::move(options));
    EXPECT_TRUE(router.current().failed());
    EXPECT_EQ(router.current().error, "Redirect failed: no session store");
}

} // namespace
