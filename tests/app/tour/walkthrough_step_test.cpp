// The tour's constant step lists: their order, exact texts, and which step a location matches first.
#include "app/tour/walkthrough_step.h"

#include <gtest/gtest.h>

using namespace kestrel;

// Checks the tour's two fixed step lists field by field, then the functions that read a path or a
// match from them. Each list's length is asserted before its loop indexes into it, so a shorter
// list ends the test instead of being read past its end. The last test builds on the positions
// fixed here, because firstMatching answers with an index into the list that stepsFor returns for
// an audience.
TEST(WalkthroughStepTest, OwnerStepsInOrderWithTheirTexts)
{
    const auto &steps = WalkthroughStep::ownerSteps();
    ASSERT_EQ(steps.size(), 18);
    // One list serves three checks, since an owner step's route, prefix and navigation path are
    // the same string; none of them ends in a slash for navigationPath to drop.
    const QStringList routes = {"/dashboard", "/quotes", "/clients", "/invoices", "/fleet", "/finance/expenses",
                                "/deals", "/products", "/projects", "/jobcards", "/finance/funds", "/hr",
                                "/support", "/settings", "/admin/timesheets", "/compliance",
                                "/sars", "/settings/guide"};
    for (int i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].route, routes[i]);
        EXPECT_EQ(steps[i].routePrefix, routes[i]);
        EXPECT_EQ(steps[i].navigationPath(), routes[i]);
        EXPECT_EQ(steps[i].audience, WalkthroughAudience::Owner);
        // Index 17, /settings/guide, is the one owner step that leaves the navigation
        // unhighlighted.
        EXPECT_EQ(steps[i].highlightNavigation, i != 17);
    }
    EXPECT_EQ(steps[0].title, "Welcome to Kestrel SA");
    EXPECT_EQ(steps[0].body, "This walkthrough shows the fastest way to start recording your business.");
    EXPECT_EQ(steps[3].body, QString::fromUtf8("Turn a quote into an invoice when it\u2019s billable."));
    EXPECT_EQ(steps[4].title, "Fleet & Vehicles");
    EXPECT_EQ(steps[17].title, "Usage Guide");
    EXPECT_EQ(steps[17].body, "Open the Usage Guide for deeper workflow tips and export guidance.");
}

TEST(WalkthroughStepTest, CompanionStepsInOrderWithTheirTexts)
{
    const auto &steps = WalkthroughStep::companionSteps();
    ASSERT_EQ(steps.size(), 5);
    // Prefix and route are separate columns because the third step differs: its prefix is
    // /w/projects/ but its route is /w/projects.
    const struct {
        const char *prefix, *route, *title;
        bool highlight;
    } rows[] = {{"/w/clock", "/w/clock", "Clock in", true},
                {"/w/projects", "/w/projects", "Open Projects", true},
                {"/w/projects/", "/w/projects", "Tasks in a Project", false},
                {"/w/fleet/trips", "/w/fleet/trips", "Trips & History", false},
                {"/w/support", "/w/support", "Support Ticket", false}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].routePrefix, rows[i].prefix);
        EXPECT_EQ(steps[i].route, rows[i].route);
        EXPECT_EQ(steps[i].title, rows[i].title);
        EXPECT_EQ(steps[i].highlightNavigation, rows[i].highlight);
        EXPECT_EQ(steps[i].audience, WalkthroughAudience::Companion);
    }
    EXPECT_EQ(steps[2].body, "Inside a project you can view and update tasks as work happens.");
}

TEST(WalkthroughStepTest, NavigationPathDropsAFinalSlashButKeepsTheRoot)
{
    WalkthroughStep step{WalkthroughAudience::Owner, "/x/", "/x/", "t", "b", false};
    EXPECT_EQ(step.navigationPath(), "/x");
    // Dropping the slash here would leave an empty path, so a route that is only a slash comes
    // back whole.
    step.route = "/";
    EXPECT_EQ(step.navigationPath(), "/");
}

TEST(WalkthroughStepTest, TheFirstMatchingStepWins)
{
    const struct {
        WalkthroughAudience audience;
        const char *location;
        // Position in the audience's list, or -1 for no match. List order beats prefix length:
        // /settings/guide gives 13, the step for /settings, although step 17 has that exact
        // prefix, and /w/projects/p1/tasks gives 1 rather than 2.
        int index;
    } cases[] = {
        {WalkthroughAudience::Owner, "/settings/guide", 13},
        {WalkthroughAudience::Owner, "/quotes/create?from=x", 1},
        {WalkthroughAudience::Owner, "/finance/funds", 10},
        {WalkthroughAudience::Owner, "/inbox", -1},
        {WalkthroughAudience::Owner, "/notifications", -1},
        {WalkthroughAudience::Companion, "/w/projects/p1/tasks", 1},
        {WalkthroughAudience::Companion, "/w/clients", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(WalkthroughStep::firstMatching(WalkthroughStep::stepsFor(c.audience), c.location), c.index);
    }
}
