// The SARS and Account tabs offscreen over the local settings holder (nobody signed in): role
// order, the tour flags and the typed confirmation of the company data deletion.
#include "tests/app/home/settings_tab_host.h"

#include "app/core/app_data_folder.h"
#include "app/core/storage_service.h"
#include "app/core/supabase_service.h"
#include "app/home/settings/account_dialogs.h"
#include "app/shell/router_view.h"
#include "app/ui/app_theme.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/theme_preset.h"
#include "app/ui/ui_timing.h"
#include "platform/router/router.h"
#include "platform/secrets/memory_credential_store.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kestrel {
namespace {

using test::runTask;
using test::TabHost;

// Opens the account page in an offscreen router view, clicks its controls, and compares the form,
// the settings provider and the stored values with what the clicks should give. The fixture
// rebuilds process-wide state (storage, theme, timing, data folder) for each test, and a test must
// call open() before it uses host() or account(). Results that arrive later are awaited through
// the message bar text. The dialog test needs none of this and drives the confirmation dialog
// directly, first as a plain widget and then as an awaited modal.
class SettingsTabsTest : public ::testing::Test {
protected:
    SettingsTabsTest()
    {
        SupabaseService::resetForTesting();
        AppDataFolder::setPath(folder.path());
        AppTheme::apply(ThemePreset::all().front());
        UiTiming::setScale(0);
        StorageService::reset();
        // The in-memory store and the temporary folder must be in place before initialize() runs,
        // so that storage starts on them.
        StorageService::setCredentialStore(std::make_shared<secrets::MemoryCredentialStore>());
        runTask(StorageService::initialize());
    }
    ~SettingsTabsTest() override
    {
        // The view was built on the router, so it goes first, and the settings provider is
        // disposed only once no page is left to use it.
        view.reset();
        appRouter.reset();
        disposeSettingsProvider();
        StorageService::reset();
        UiTiming::setScale(1);
        // The member folder outlives this body, so the path is dropped while the directory still
        // exists.
        AppDataFolder::setPath({});
    }

    // Returns false if no TabHost becomes the current page before the wait times out. Callers
    // assert on it because the accessors below give null until then.
    bool open(const QString &location)
    {
        router::Router::Options options;
        options.routes.push_back(router::Route::path(QStringLiteral("/account"), [](const router::RouteState &) {
            return new TabHost(true);
        }));
        options.initialLocation = location;
        appRouter = std::make_unique<router::Router>(std::move(options));
        view = std::make_unique<RouterView>(*appRouter);
        view->resize(1440, 920);
        view->show();
        return QTest::qWaitFor([&] { return host() != nullptr; });
    }
    TabHost *host() const { return view ? dynamic_cast<TabHost *>(view->currentPage()) : nullptr; }
    AccountTab *account() const { return host() ? qobject_cast<AccountTab *>(host()->tab) : nullptr; }
    // An empty string means that no bar is showing.
    QString message() const
    {
        KtMessageBar *bar = KtMessageBar::current(view.get());
        return bar ? bar->text() : QString();
    }
    bool waitForMessage(const QString &text, int ms = 10000) const
    {
        return QTest::qWaitFor([&] { return message() == text; }, ms);
    }

    QTemporaryDir folder;
    std::unique_ptr<router::Router> appRouter;
    std::unique_ptr<RouterView> view;
};

TEST_F(SettingsTabsTest, RolesKeepTheirTickOrderAndTheTourFlagsAreStored)
{
    ASSERT_TRUE(open(QStringLiteral("/account")));
    AccountTab *tab = account();
    tab->roleBox("accountant")->click();
    tab->roleBox("owner")->click();
    // Each click toggles a role: accountant then owner gives both in that order, and a second
    // click on accountant leaves only owner.
    EXPECT_EQ(host()->form->requiredRoles(), (QStringList{"accountant", "owner"}));
    tab->roleBox("accountant")->click();
    EXPECT_EQ(host()->form->requiredRoles(), QStringList{"owner"});
    EXPECT_TRUE(settingsProvider().state().companionRequiredRoles.isEmpty()) << "nothing stored before Save Settings";

    ASSERT_EQ(tab->tourButton()->label(), "Disable Tour");
    tab->tourButton()->click();
    // The wait runs the event loop, so the click's work can finish before the stored flag is read.
    EXPECT_TRUE(waitForMessage("Owner walkthrough disabled."));
    EXPECT_FALSE(StorageService::isOwnerWalkthroughEnabled());
    EXPECT_EQ(tab->tourButton()->label(), "Enable Tour");
    EXPECT_EQ(tab->tourNote()->text(), "Walkthrough will not display automatically after the next reload.");
    // Completed with step 4 gives the reset something to clear; otherwise false and 0 below could
    // simply be the initial values.
    runTask(StorageService::setOwnerWalkthroughProgress(true, 4));
    runTask(tab->resetOwnerWalkthrough());
    EXPECT_TRUE(StorageService::isOwnerWalkthroughEnabled());
    EXPECT_FALSE(StorageService::isOwnerWalkthroughCompleted());
    EXPECT_EQ(StorageService::getOwnerWalkthroughStepIndex(), 0);
    EXPECT_EQ(tab->tourButton()->label(), "Disable Tour");
    EXPECT_TRUE(waitForMessage("Walkthrough has been reset.")) << message().toStdString();
}

TEST(DeleteCompanyDataDialogTest, DeletePermanentlyWaitsForTheWordDelete)
{
    DeleteCompanyDataDialog dialog;
    // Surrounding spaces are ignored, but case and the whole word count: " DELETE " passes,
    // "delete" and "DELETE it" do not.
    const struct {
        const char *typed;
        bool enabled;
    } cases[] = {{"", false}, {"delete", false}, {"DELETE!", false}, {"DELETE it", false}, {"DELET", false},
                 {"DELETE", true}, {" DELETE ", true}, {"   DELETE", true}};
    for (const auto &c : cases) {
        // keyClicks adds to the existing text, so each case must start from an empty field.
        dialog.confirmationEdit()->clear();
        QTest::keyClicks(dialog.confirmationEdit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(dialog.deleteButton()->isEnabled(), c.enabled) << '"' << c.typed << '"';
    }

    // Enter runs "Delete Permanently" only while it is enabled; Esc cancels.
    std::optional<bool> answer;
    // The coroutine reaches answer through the lambda's capture, so the lambda is a named local
    // that outlives each run. An answer without a value means the dialog is still open, while
    // false means it was cancelled.
    const auto ask = [&answer]() -> QCoro::Task<> { answer = co_await DeleteCompanyDataDialog::ask(nullptr); };
    detach(ask(), nullptr);
    DeleteCompanyDataDialog *asked = nullptr;
    // The assignment inside the condition is intended: it keeps the dialog pointer and ends the
    // wait once it is not null.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked = qobject_cast<DeleteCompanyDataDialog *>(QApplication::activeModalWidget()); }));
    EXPECT_EQ(asked->focusWidget(), asked->confirmationEdit());
    QTest::keyClicks(asked->confirmationEdit(), QStringLiteral("delete"));
    QTest::keyClick(asked->confirmationEdit(), Qt::Key_Return);
    // Gives a dialog that had wrongly accepted Enter the chance to deliver its answer before the
    // check that there is none.
    QApplication::processEvents();
    EXPECT_FALSE(answer.has_value());
    asked->confirmationEdit()->clear();
    QTest::keyClicks(asked->confirmationEdit(), QStringLiteral("DELETE"));
    QTest::keyClick(asked->confirmationEdit(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);

    // Without this the wait after Esc would end at once on the earlier true.
    answer.reset();
    detach(ask(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked = qobject_cast<DeleteCompanyDataDialog *>(QApplication::activeModalWidget()); }));
    QTest::keyClicks(asked->confirmationEdit(), QStringLiteral("DELETE"));
    // The word is already typed in full, so this shows that Esc gives false even when deletion is
    // enabled.
    QTest::keyClick(asked, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
}

} // namespace
} // namespace kestrel
