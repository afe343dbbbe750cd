// The home area's pages under the program's own route table: every rail, bottom bar, More and tour
// destination opens a built screen, the legal pages open signed out, back leads to the previous page
// or home, the year and links come from the clock and the build settings. Saves PNGs of the pages.
#include "app/core/app_data_folder.h"
#include "app/core/auth_refresh_notifier.h"
#include "app/core/build_settings.h"
#include "app/core/clock.h"
#include "app/core/storage_service.h"
#include "app/desktop/url_opener.h"
#include "app/home/pages/notifications_coming_screen.h"
#include "app/home/pages/privacy_policy_screen.h"
#include "app/home/pages/terms_screen.h"
#include "app/home/pages/usage_guide_screen.h"
#include "app/shell/app_router.h"
#include "app/shell/app_shell.h"
#include "app/shell/route_error_page.h"
#include "app/shell/route_placeholder_screen.h"
#include "app/shell/router_view.h"
#include "app/shell/shell_destinations.h"
#include "app/tour/walkthrough_step.h"
#include "app/ui/app_theme.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_refresh_action.h"
#include "app/ui/theme_preset.h"
#include "platform/identity/identity_client.h"
#include "platform/router/router.h"
#include "platform/secrets/memory_credential_store.h"
#include "tests/support/run_task.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kestrel {
namespace {

// The tests below spell these values out inside their expected texts, so a change here must be
// made in those strings too. Only the privacy page is compared through its constant.
const char *kMaker = "Maker Works (Pty) Ltd";
const char *kSupport = "help@maker.example";
const char *kWebsite = "https://maker.example";
const char *kPrivacyPage = "https://maker.example/privacy";

// A test sets the session facts first, then calls open(), which builds a new router and view
// around them. From there go() moves within that view, and screen() or shown() reach the page that
// resulted. Clock, opener, build settings and storage are program-wide, so TearDown puts back what
// SetUp or a test replaced.
class HomePagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTheme::apply(ThemePreset::all().first());
        // The folder is redirected before storage is reset and written, and TearDown clears it
        // last, after storage has been reset once more.
        AppDataFolder::setPath(m_folder.path());
        // The guided tour would cover the shell.
        StorageService::reset();
        test::runTask(StorageService::setOwnerWalkthroughEnabled(false));
        setSettings(kMaker, kSupport, kWebsite, kPrivacyPage);
        // Links are recorded in m_opened instead of being handed to the desktop, and returning
        // true reports them as opened. The lambda holds this fixture, so TearDown has to remove
        // it.
        UrlOpener::setOpener([this](const QUrl &url) {
            m_opened << url.toString();
            return true;
        });
    }
    void TearDown() override
    {
        // The view was built on a reference to the router, so it goes first. open() keeps the same
        // order when it replaces both.
        m_view.reset();
        m_router.reset();
        UrlOpener::setOpener({});
        setSettings(nullptr, nullptr, nullptr, nullptr);
        Clock::reset();
        StorageService::reset();
        AppDataFolder::setPath({});
    }

    static void setSettings(const char *maker, const char *support, const char *website, const char *privacy)
    {
        // A null pointer becomes a JSON null, while "" stays an empty string. The link cases
        // further down use both, so the two must not be merged.
        const auto value = [](const char *text) { return text ? QJsonValue(QString::fromUtf8(text)) : QJsonValue(); };
        BuildSettings::overrideForTesting("maker_name", value(maker));
        BuildSettings::overrideForTesting("support_email", value(support));
        BuildSettings::overrideForTesting("website_url", value(website));
        BuildSettings::overrideForTesting("privacy_policy_url", value(privacy));
    }

    // Changing the facts moves nothing by itself. Either open() follows and builds a router that
    // reads them, or m_refresh has to notify a router that is already running.
    void signIn()
    {
        m_facts.identityUser = true;
        m_facts.emailVerified = true;
    }

    // The program's route table in a view of the given size.
    void open(const QString &location, QSize size = {1440, 920})
    {
        m_view.reset();
        // The lambda hands out m_facts as it is at the moment of the call, so facts changed after
        // this line still count when the router next asks.
        m_router.reset(createAppRouter(m_refresh, nullptr, [this] { return m_facts; }));
        m_view = std::make_unique<RouterView>(*m_router);
        m_view->resize(size);
        // Showing the view also creates its native window. The key presses in the back test are
        // sent through windowHandle(), which is null before that.
        m_view->show();
        go(location);
    }

    // A push leaves the current page underneath, so back can return to it. Without push the
    // location is replaced, and back from a reading page then has no earlier page to go to.
    void go(const QString &location, bool push = false)
    {
        if (push)
            m_router->push(location);
        else
            m_router->go(location);
        settle();
    }

    static void settle()
    {
        // Handling one event can post others, such as a layout after a page change, so a single
        // pass may stop halfway. Five passes are a fixed allowance, not a wait: work that needs
        // real time to finish is not covered.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // processEvents() does not deliver deferred deletes when no event loop is running, as
        // here. Sending them by hand removes widgets released with deleteLater(), so that later
        // searches do not find them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The routed screen: inside the owner shell its content, else the page itself.
    QWidget *screen() const
    {
        QWidget *page = m_view->currentPage();
        if (auto *shell = qobject_cast<AppShell *>(page))
            return shell->content();
        return page;
    }

    // Gives null when the routed screen is of another class. Tests use that both ways: to require
    // a screen and to rule one out.
    template<typename Screen>
    Screen *shown() const
    {
        return qobject_cast<Screen *>(screen());
    }

    // The texts of the labels named `name` under `root`, in order on the page.
    static QStringList texts(const QWidget *root, const QString &name)
    {
        // findChildren() walks the object tree depth first in child order. The list therefore
        // follows the order in which labels were added to their parents, not their coordinates,
        // and a page that builds its sections out of order would fail the heading comparison.
        QStringList found;
        for (const QLabel *label : root->findChildren<QLabel *>(name))
            found << label->text();
        return found;
    }
    // Only a label whose whole text is equal counts, not one that merely contains it. Visibility
    // is not looked at, so a label scrolled out of view is found too.
    static bool showsText(const QWidget *root, const QString &text)
    {
        for (const QLabel *label : root->findChildren<QLabel *>()) {
            if (label->text() == text)
                return true;
        }
        return false;
    }

    void savePng(const QString &name)
    {
        settle();
        // QStringLiteral accepts only a string literal, so the build must define
        // KESTREL_TEST_ARTIFACTS as a quoted path.
        m_view->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(name));
    }

    QTemporaryDir m_folder;
    SessionFacts m_facts;
    QStringList m_opened;
    // Each member from here to the view is built from ones above it: the client takes the store,
    // the notifier takes the client. Members are constructed from top to bottom and destroyed in
    // reverse, so reordering these declarations would hand out objects that do not exist yet.
    secrets::MemoryCredentialStore m_store;
    identity::IdentityClient m_identity{identity::IdentityOptions{}, m_store};
    AuthRefreshNotifier m_refresh{m_identity};
    std::unique_ptr<router::Router> m_router;
    std::unique_ptr<RouterView> m_view;
};

// The paths come from the tables that describe the shell's navigation, not from a list kept here.
// A new entry in one of them is therefore checked without touching this test, and fails it if its
// route still shows a placeholder.
TEST_F(HomePagesTest, EveryOwnerDestinationOpensABuiltScreen)
{
    QStringList paths;
    for (const SideNavEntry &entry : ShellDestinations::sideNavEntries()) {
        if (!entry.divider)
            paths << entry.path;
    }
    paths << ShellDestinations::settingsEntry().path;
    for (const NavItem &item : ShellDestinations::navItems()) {
        if (item.path != QLatin1String("/more")) // opens the sheet, not a route
            paths << item.path;
    }
    for (const MoreItem &item : ShellDestinations::moreItems())
        paths << item.path;
    for (const WalkthroughStep &step : WalkthroughStep::ownerSteps())
        paths << step.navigationPath();
    // The same destination can appear in several tables, and one visit to each is enough.
    paths.removeDuplicates();
    // Guards the collection itself: if the tables stopped yielding this path, the loop below would
    // pass without ever opening the guide.
    ASSERT_TRUE(paths.contains("/settings/guide"));
    EXPECT_FALSE(paths.contains("/notifications")) << "not offered until its screen is built";

    signIn();
    // One view serves all the paths, so the loop also covers changing from each screen to the next
    // inside a running shell.
    open(QStringLiteral("/dashboard"));
    for (const QString &path : std::as_const(paths)) {
        SCOPED_TRACE(path.toStdString());
        go(path);
        // Catches redirects. A path that sends the owner elsewhere would still show a built
        // screen, but at another location.
        EXPECT_EQ(m_router->location(), path);
        EXPECT_FALSE(m_router->current().failed()) << m_router->current().error.toStdString();
        // Every entry is checked, so one missing screen does not hide another.
        if (!qobject_cast<AppShell *>(m_view->currentPage())) {
            ADD_FAILURE() << "not inside the owner shell";
            continue;
        }
        QWidget *built = screen();
        EXPECT_EQ(qobject_cast<RouteErrorPage *>(built), nullptr);
        // The streamed text is evaluated only when the expectation fails, and then the cast has
        // succeeded, so screenName() is not called on null.
        EXPECT_EQ(qobject_cast<RoutePlaceholderScreen *>(built), nullptr)
            << "stands in for " << qobject_cast<RoutePlaceholderScreen *>(built)->screenName().toStdString();
    }
}

// Here the facts change under an open router, where the other tests set them before open(). The
// login page has to give way without anyone navigating.
TEST_F(HomePagesTest, SignInLandsOnTheDashboard)
{
    open(QStringLiteral("/login"));
    ASSERT_EQ(m_router->location(), "/login");
    signIn();
    // The identity client takes no part in this sign-in, so the signal that makes the router look
    // at the facts again is emitted by hand.
    Q_EMIT m_refresh.notified();
    settle();
    EXPECT_EQ(m_router->location(), "/dashboard");
    EXPECT_EQ(shown<RouteErrorPage>(), nullptr);
    EXPECT_EQ(shown<RoutePlaceholderScreen>(), nullptr);
}

// The cases cover three outcomes: the legal pages open without the shell whether signed in or not,
// the guide and the notifications page send a signed-out visitor to the login page, and the same
// two open inside the shell once signed in.
TEST_F(HomePagesTest, PagesOpenWhereTheyBelong)
{
    const struct {
        bool signedIn;
        const char *location;
        const char *landsOn;
        const char *screen; // class of the routed screen
        bool inShell;
    } cases[] = {
        {false, "/terms", "/terms", "TermsScreen", false},
        {false, "/privacy", "/privacy", "PrivacyPolicyScreen", false},
        {false, "/settings/guide", "/login", nullptr, false},
        {false, "/notifications", "/login", nullptr, false},
        {true, "/terms", "/terms", "TermsScreen", false},
        {true, "/settings/guide", "/settings/guide", "UsageGuideScreen", true},
        {true, "/notifications", "/notifications", "NotificationsComingScreen", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location);
        // Signed-in and signed-out cases share one fixture, so the facts start from signed out
        // each time.
        m_facts = {};
        if (c.signedIn)
            signIn();
        open(QString::fromUtf8(c.location));
        EXPECT_EQ(m_router->location(), c.landsOn);
        EXPECT_EQ(qobject_cast<AppShell *>(m_view->currentPage()) != nullptr, c.inShell);
        if (c.screen) {
            // className() includes the namespace, hence the prefix. The table holds names instead
            // of types because the expected class differs from row to row.
            EXPECT_STREQ(screen()->metaObject()->className(), (std::string("kestrel::") + c.screen).c_str());
        }
    }
    // Relies on the last case having left the notifications page open. A case added after it would
    // make this cast null.
    auto *notice = shown<NotificationsComingScreen>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->title(), "Notifications");
    EXPECT_TRUE(showsText(notice, "Companion alerts will appear here in a coming version."));
}

// Each row pairs one way of going back with one starting situation. With a page underneath, back
// returns to it: the guide pushed over the invoices lands on the invoices. With none, it goes
// home, which is the dashboard when signed in and the login page when signed out.
TEST_F(HomePagesTest, BackReturnsToThePreviousPageOrHome)
{
    enum class Press { Arrow, Escape, AltLeft, MouseBack, EscapeAfterALink };
    const struct {
        bool signedIn;
        const char *before; // pushed over this page; none: opened on its own
        const char *page;
        Press press;
        const char *landsOn;
    } cases[] = {
        {false, nullptr, "/terms", Press::Escape, "/login"},
        {false, nullptr, "/privacy", Press::Arrow, "/login"},
        {false, "/signup", "/privacy", Press::AltLeft, "/signup"},
        {true, nullptr, "/terms", Press::AltLeft, "/dashboard"},
        {true, nullptr, "/settings/guide", Press::Escape, "/dashboard"},
        {true, "/invoices", "/settings/guide", Press::Arrow, "/invoices"},
        {true, "/quotes", "/terms", Press::MouseBack, "/quotes"},
        {true, nullptr, "/settings/guide", Press::EscapeAfterALink, "/dashboard"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.page << " after " << (c.before ? c.before : "nothing"));
        m_facts = {};
        if (c.signedIn)
            signIn();
        // With a page before it, that page is opened and the tested one pushed on top. Without
        // one, the tested page is the first and only location, as when a link leads straight to
        // it.
        open(QString::fromUtf8(c.before ? c.before : c.page));
        if (c.before)
            go(QString::fromUtf8(c.page), true);
        ASSERT_EQ(m_router->location(), c.page);
        // findChild() looks only below the widget it is called on. When the routed screen is
        // itself the reading page, the search finds nothing and the cast that follows picks it up.
        auto *page = screen()->findChild<ReadingPage *>();
        if (!page)
            page = qobject_cast<ReadingPage *>(screen());
        ASSERT_NE(page, nullptr);
        // The keys go where a person's would: to the focus of the active window.
        QApplication::setActiveWindow(m_view.get());
        settle();
        switch (c.press) {
        case Press::Arrow:
            QTest::mouseClick(page->findChild<QAbstractButton *>(QStringLiteral("backButton")), Qt::LeftButton);
            break;
        // Sent to the native window, the key passes through Qt's own focus handling. Sent to the
        // page widget, it would arrive even if the focus were somewhere that never passes it on.
        case Press::Escape: QTest::keyClick(m_view->windowHandle(), Qt::Key_Escape); break;
        case Press::AltLeft: QTest::keyClick(m_view->windowHandle(), Qt::Key_Left, Qt::AltModifier); break;
        case Press::MouseBack: QTest::mouseClick(page, Qt::BackButton); break;
        case Press::EscapeAfterALink:
            // The click moves the focus from the page to a button inside it, and the recording
            // opener takes the link. Escape must then still work from the button, which the other
            // Escape cases do not show.
            QTest::mouseClick(qobject_cast<UsageGuideScreen *>(page)->visitWebsiteButton(), Qt::LeftButton);
            EXPECT_TRUE(page->isAncestorOf(QApplication::focusWidget())) << "the clicked link holds the focus";
            QTest::keyClick(m_view->windowHandle(), Qt::Key_Escape);
            break;
        }
        settle();
        EXPECT_EQ(m_router->location(), c.landsOn);
        EXPECT_TRUE(m_view->isVisible()) << "back never closes the window from these pages";
    }
}

TEST_F(HomePagesTest, TheYearComesFromTheLocalDateAndRefreshReadsItAgain)
{
    // Half past midnight on New Year's Day in Johannesburg is still 2030 in UTC.
    Clock::setLocalZone(QTimeZone("Africa/Johannesburg"));
    // 22:30 UTC on 31 December 2030 is 00:30 on 1 January 2031 in Johannesburg, two hours ahead. A
    // page that took the year from the UTC date would show 2030.
    QDateTime now(QDate(2030, 12, 31), QTime(22, 30), QTimeZone::utc());
    // The lambda refers to the local variable, so assigning to now later moves the clock for the
    // program as well.
    Clock::setNow([&now] { return now; });
    for (const char *location : {"/terms", "/privacy"}) {
        SCOPED_TRACE(location);
        open(QString::fromUtf8(location));
        EXPECT_EQ(texts(screen(), "lastUpdated"), QStringList{"Last updated: 2031"});
    }
    // The page still open is the last one of the loop, the privacy policy. Moving the clock alone
    // is not expected to change its text; the click on refresh makes it read the date again.
    now = QDateTime(QDate(2032, 6, 1), QTime(9, 0), QTimeZone::utc());
    auto *refresh = screen()->findChild<KtRefreshAction *>();
    ASSERT_NE(refresh, nullptr);
    QTest::mouseClick(refresh, Qt::LeftButton);
    settle();
    EXPECT_EQ(texts(screen(), "lastUpdated"), QStringList{"Last updated: 2032"});
}

// The headings are compared as a whole list, so a missing, extra or swapped section fails. The
// fixed texts need only appear somewhere on the page. Several of them contain the values from the
// build settings, which shows that those reach the running text.
TEST_F(HomePagesTest, EachPageCarriesItsSectionsAndFixedTexts)
{
    const struct {
        const char *location;
        const char *title;
        QStringList headings;
        QStringList fixed;
    } pages[] = {
        {"/settings/guide",
         "How To Use Kestrel SA",
         {"Recommended Setup Order", "Daily Operating Workflow", "What Must Be Recorded For Every Transaction",
          "Exporting The Financial Year CSV For SARS", "Monthly PDF Statement", "Support & Product Owner"},
         {"Use Kestrel SA Effectively",
          "Kestrel SA is a product of Maker Works (Pty) Ltd. It is designed to help South African businesses keep "
          "commercial records, issue documents, track expenses, and prepare export files for advisors and SARS "
          "submissions.",
          "Support email: help@maker.example", "Website: https://maker.example",
          "Product owner: Maker Works (Pty) Ltd",
          "Kestrel SA helps you maintain organised records, but every business remains responsible for the "
          "completeness and accuracy of its own accounting and tax submissions."}},
        {"/terms",
         "Terms of Use",
         {"About The Service", "Acceptance", "Your Responsibilities", "Recording And Compliance",
          "Exports And Filings", "Data Ownership", "Availability And Changes", "Limitation Of Liability",
          "Support Contact", "Governing Law"},
         {"Terms of Use", "These terms are governed by the laws of the Republic of South Africa.",
          "You can reach support at help@maker.example or https://maker.example. Kestrel SA is a product of Maker "
          "Works (Pty) Ltd."}},
        {"/privacy",
         "Privacy Policy",
         {"Who We Are", "Information We Process", "Location And Device Data", "How Data Is Stored", "Security",
          "Exports And Sharing", "Your Rights", "POPIA And Compliance", "Contact"},
         {"Privacy Policy"}},
    };
    // The guide would otherwise redirect to the login page. The two legal pages open either way.
    signIn();
    for (const auto &page : pages) {
        SCOPED_TRACE(page.location);
        open(QString::fromUtf8(page.location));
        auto *shownPage = qobject_cast<ScreenPage *>(screen());
        ASSERT_NE(shownPage, nullptr);
        EXPECT_EQ(shownPage->title(), page.title);
        EXPECT_EQ(texts(shownPage, "sectionHeading"), page.headings);
        for (const QString &text : page.fixed)
            EXPECT_TRUE(showsText(shownPage, text)) << text.toStdString();
    }
}

// First the settings from SetUp are followed through all three buttons, then the guide is rebuilt
// for each pair of unusual settings to see which still give a link.
TEST_F(HomePagesTest, LinksOpenTheConfiguredAddresses)
{
    signIn();
    open(QStringLiteral("/settings/guide"));
    auto *guide = shown<UsageGuideScreen>();
    ASSERT_NE(guide, nullptr);
    QTest::mouseClick(guide->emailSupportButton(), Qt::LeftButton);
    QTest::mouseClick(guide->visitWebsiteButton(), Qt::LeftButton);
    EXPECT_EQ(m_opened, QStringList({"mailto:help@maker.example", "https://maker.example"}));

    // The recorder keeps adding across pages, so it is emptied before each new comparison.
    m_opened.clear();
    open(QStringLiteral("/privacy"));
    QTest::mouseClick(shown<PrivacyPolicyScreen>()->fullPolicyButton(), Qt::LeftButton);
    EXPECT_EQ(m_opened, QStringList{kPrivacyPage});

    // Settings a build may hold: a bare host is a web address; an empty or odd one gives no link.
    const struct {
        const char *support;
        const char *website;
        const char *mail;    // nullptr: the button stays disabled
        const char *webPage; // nullptr: the button stays disabled
    } cases[] = {
        {nullptr, "www.maker.co.za", nullptr, "https://www.maker.co.za"},
        {"help@maker.example?cc=all@else.example", "javascript:alert(1)", nullptr, nullptr},
        {"a@b.example, c@d.example", "ftp://maker.example", nullptr, nullptr},
        {"@maker.example", "", nullptr, nullptr},
        {" desk@maker.example ", "http://maker.example/help", "mailto:desk@maker.example", "http://maker.example/help"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.support ? c.support : "no address") << " / " << c.website);
        // The settings are replaced before open(), so the page is built with this row's values.
        setSettings(kMaker, c.support, c.website, kPrivacyPage);
        m_opened.clear();
        open(QStringLiteral("/settings/guide"));
        guide = shown<UsageGuideScreen>();
        ASSERT_NE(guide, nullptr);
        EXPECT_EQ(guide->emailSupportButton()->isEnabled(), c.mail != nullptr);
        EXPECT_EQ(guide->visitWebsiteButton()->isEnabled(), c.webPage != nullptr);
        // Both buttons are clicked even when disabled. A disabled button ignores the click, so
        // m_opened stays without an entry for it, and the final comparison proves more than the
        // enabled flag does.
        QTest::mouseClick(guide->emailSupportButton(), Qt::LeftButton);
        QTest::mouseClick(guide->visitWebsiteButton(), Qt::LeftButton);
        QStringList expected;
        if (c.mail)
            expected << c.mail;
        if (c.webPage)
            expected << c.webPage;
        EXPECT_EQ(m_opened, expected);
    }
}

// Nothing is compared with stored pictures here. The images are for a person to look at, in a wide
// and a narrow window.
TEST_F(HomePagesTest, PicturesOfThePages)
{
    signIn();
    for (const QSize size : {QSize(1440, 920), QSize(860, 920)}) {
        const QString suffix = QStringLiteral("_%1.png").arg(size.width());
        for (const char *location : {"/settings/guide", "/terms", "/privacy", "/notifications"}) {
            open(QString::fromUtf8(location), size);
            // Turns a location into part of a file name: /settings/guide loses its first slash and
            // becomes settings_guide, so the wide picture is home_page_settings_guide_1440.png.
            const QString name = QString::fromUtf8(location).mid(1).replace(QLatin1Char('/'), QLatin1Char('_'));
            savePng(QStringLiteral("home_page_") + name + suffix);
        }
        // The ends of the pages with buttons: the guide's contacts and closing note, the privacy link.
        for (const char *location : {"/settings/guide", "/privacy"}) {
            open(QString::fromUtf8(location), size);
            auto *scroll = screen()->findChild<QScrollArea *>();
            ASSERT_NE(scroll, nullptr);
            // open() has already let the layout run, so the maximum reflects the full height of
            // the page. Read before that, it could still be 0 and the picture would show the top
            // again.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            const QString name = QString::fromUtf8(location).mid(1).replace(QLatin1Char('/'), QLatin1Char('_'));
            savePng(QStringLiteral("home_page_") + name + QStringLiteral("_end") + suffix);
        }
    }
}

} // namespace
} // namespace kestrel
