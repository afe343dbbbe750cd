// The session rules of the route table as one table: who is there (owner signed in or not,
// verified or not, on the bypass list or not, a companion session or not) and where they go.
#include "app/shell/app_redirect.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using kestrel::AppRedirect;
using kestrel::SessionFacts;

// Runs the redirect rules from a table and checks the starting page for five session states. Each
// row pairs an owner state and a companion state with a location; facts() turns the pair into
// SessionFacts, and the parameterised test hands these to AppRedirect::redirect, where an empty
// result means the location stands. A second test gives facts built the same way to
// AppRedirect::firstLocation. The cases share no state. The order of the Owner values matters,
// because the printing operator uses them as array indexes.
enum Owner { Nobody, Verified, Unverified, Bypassed };
enum Companion { NoCompanion, CompanionStored };

// The owner states exclude one another, so a bypassed owner is by construction an unverified one.
// Bypassed with CompanionStored gives identityUser true, emailVerified false, onBypassList true
// and companionSession true.
SessionFacts facts(Owner owner, Companion companion)
{
    SessionFacts f;
    f.identityUser = owner != Nobody;
    f.emailVerified = owner == Verified;
    f.onBypassList = owner == Bypassed;
    f.companionSession = companion == CompanionStored;
    return f;
}

// The rows fill this aggregate by position, so a new field belongs at the end or each row needs
// changing.
struct RedirectCase {
    Owner owner;
    Companion companion;
    const char *location;
    const char *expected; // nullptr: the location stands
};

// GoogleTest finds this operator through the namespace of RedirectCase and uses it to name a
// failing row, for example "nobody + companion at /signup".
std::ostream &operator<<(std::ostream &out, const RedirectCase &c)
{
    // Indexed by the Owner value: the names must keep the order of the enumerators, and a new
    // enumerator without a name here would read past the end.
    static const char *owners[] = {"nobody", "verified owner", "unverified owner", "bypassed owner"};
    return out << owners[c.owner] << (c.companion ? " + companion" : "") << " at " << c.location;
}

class AppRedirectTest : public testing::TestWithParam<RedirectCase> {};

TEST_P(AppRedirectTest, SendsEachSessionToItsHalf)
{
    const RedirectCase &c = GetParam();
    const SessionFacts f = facts(c.owner, c.companion);
    const auto to = AppRedirect::redirect(f, QString::fromUtf8(c.location));
    if (c.expected) {
        // Stops the case on an empty result, since the lines below dereference it.
        ASSERT_TRUE(to.has_value());
        EXPECT_EQ(to->toStdString(), c.expected);
        // Targets pass the rules unchanged: redirects never chain.
        EXPECT_FALSE(AppRedirect::redirect(f, *to).has_value()) << *to->toStdString().c_str();
    } else {
        // value_or keeps the failure message valid in either state; the message is built only when
        // the check fails.
        EXPECT_FALSE(to.has_value()) << to.value_or(QString()).toStdString();
    }
}

// Several rows differ from another only by a query, and that changes the outcome: with a companion
// session alone "/w/login" goes to "/w/clock" while "/w/login?x=1" stands, and for a verified
// owner "/signup" goes to "/dashboard" while "/signup?ref=1" stands. For an unverified owner the
// query on "/email-verified?resent=1" is dropped by a redirect to the bare path.
INSTANTIATE_TEST_SUITE_P(
    Rules, AppRedirectTest,
    testing::Values(
        // Signed out, no companion session: only public pages open.
        RedirectCase{Nobody, NoCompanion, "/dashboard", "/login"},
        RedirectCase{Nobody, NoCompanion, "/quotes/q1/edit", "/login"},
        RedirectCase{Nobody, NoCompanion, "/w/clock", "/login"},
        RedirectCase{Nobody, NoCompanion, "/terms", nullptr},
        RedirectCase{Nobody, NoCompanion, "/privacy", nullptr},
        RedirectCase{Nobody, NoCompanion, "/login", nullptr},
        RedirectCase{Nobody, NoCompanion, "/login?from=menu", nullptr},
        RedirectCase{Nobody, NoCompanion, "/w/login", nullptr},
        RedirectCase{Nobody, NoCompanion, "/email-verified", nullptr},
        RedirectCase{Nobody, NoCompanion, "/reset-password?oobCode=x", nullptr},
        // Companion session, no owner: the companion half.
        RedirectCase{Nobody, CompanionStored, "/dashboard", "/w/clock"},
        RedirectCase{Nobody, CompanionStored, "/login", "/w/clock"},
        RedirectCase{Nobody, CompanionStored, "/w/login", "/w/clock"},
        RedirectCase{Nobody, CompanionStored, "/w/login?x=1", nullptr},
        RedirectCase{Nobody, CompanionStored, "/signup", nullptr},
        RedirectCase{Nobody, CompanionStored, "/w/projects/p1/tasks", nullptr},
        RedirectCase{Nobody, CompanionStored, "/terms", nullptr},
        // Verified owner.
        RedirectCase{Verified, NoCompanion, "/login", "/dashboard"},
        RedirectCase{Verified, NoCompanion, "/signup", "/dashboard"},
        RedirectCase{Verified, NoCompanion, "/signup?ref=1", nullptr},
        RedirectCase{Verified, NoCompanion, "/forgot-password", nullptr},
        RedirectCase{Verified, NoCompanion, "/dashboard", nullptr},
        RedirectCase{Verified, NoCompanion, "/w/clock", nullptr},
        RedirectCase{Verified, NoCompanion, "/email-verified", nullptr},
        RedirectCase{Verified, CompanionStored, "/login", "/dashboard"},
        RedirectCase{Verified, CompanionStored, "/w/login", "/w/clock"},
        RedirectCase{Verified, CompanionStored, "/invoices", nullptr},
        // Unverified owner off the bypass list: held at the verification page from everywhere.
        RedirectCase{Unverified, NoCompanion, "/dashboard", "/email-verified"},
        RedirectCase{Unverified, NoCompanion, "/login", "/email-verified"},
        RedirectCase{Unverified, NoCompanion, "/terms", "/email-verified"},
        RedirectCase{Unverified, NoCompanion, "/email-verified?resent=1", "/email-verified"},
        RedirectCase{Unverified, NoCompanion, "/email-verified", nullptr},
        RedirectCase{Unverified, CompanionStored, "/w/clock", "/email-verified"},
        RedirectCase{Unverified, CompanionStored, "/w/login", "/email-verified"},
        // Unverified owner on the bypass list: treated as signed in.
        RedirectCase{Bypassed, NoCompanion, "/dashboard", nullptr},
        RedirectCase{Bypassed, NoCompanion, "/login", "/dashboard"},
        RedirectCase{Bypassed, NoCompanion, "/email-verified", nullptr},
        RedirectCase{Bypassed, CompanionStored, "/w/login", "/w/clock"}));

// Shows the order of precedence when both sessions exist: the owner decides before the companion,
// so an unverified owner starts at the verification page and a verified one at the dashboard.
TEST(AppRedirectTest, FirstLocationFollowsWhoIsThere)
{
    EXPECT_EQ(AppRedirect::firstLocation(facts(Nobody, NoCompanion)), "/login");
    EXPECT_EQ(AppRedirect::firstLocation(facts(Nobody, CompanionStored)), "/w/clock");
    EXPECT_EQ(AppRedirect::firstLocation(facts(Unverified, CompanionStored)), "/email-verified");
    EXPECT_EQ(AppRedirect::firstLocation(facts(Verified, CompanionStored)), "/dashboard");
    EXPECT_EQ(AppRedirect::firstLocation(facts(Bypassed, NoCompanion)), "/dashboard");
}

} // namespace
