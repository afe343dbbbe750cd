// The settings screen's SARS and Account tabs over the shared stack: exports and their busy flags,
// the reminder rows, roles, the tour, a real password change at the identity provider and the
// backend, the company data deletion (with a forced failure and a second run) and a restore whose
// report is shown. Each tab and the delete dialog are saved as pictures at both widths.
#include "app/account/auth_service.h"
#include "app/back_office/data_export/data_export_service.h"
#include "app/core/app_exception.h"
#include "app/core/build_settings.h"
#include "app/core/clock.h"
#include "app/core/detach.h"
#include "app/core/identity_provider.h"
#include "app/core/storage_service.h"
#include "app/core/supabase_service.h"
#include "app/desktop/file_share_service.h"
#include "app/desktop/notification_service.h"
#include "app/desktop/reminder_schedule_store.h"
#include "app/home/settings/account_dialogs.h"
#include "app/home/settings/account_tab.h"
#include "app/home/settings/busy_button.h"
#include "app/home/settings/sars_picker_dialogs.h"
#include "app/home/settings/sars_tab.h"
#include "app/home/settings/settings_form.h"
#include "app/settings/company_settings.h"
#include "app/settings/settings_notifier.h"
#include "app/settings/settings_provider.h"
#include "app/shell/router_view.h"
#include "app/shell/screen_page.h"
#include "app/ui/app_theme.h"
#include "app/ui/dialog_answer.h"
#include "app/ui/kt_combo_box.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/labelled_field.h"
#include "app/ui/theme_preset.h"
#include "app/ui/ui_timing.h"
#include "platform/identity/identity_client.h"
#include "platform/router/router.h"
#include "platform/secrets/credential_store.h"
#include "platform/secrets/memory_credential_store.h"
#include "platform/supabase/storage_bucket.h"
#include "platform/supabase/storage_client.h"
#include "platform/supabase/supabase_client.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/app/support/app_identity_client.h"
#include "tests/backend/support/identity_emulator.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"
#include "tests/app/home/settings_tab_host.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUuid>
#include <QVBoxLayout>
#include <QCoroTimer>

#include <gtest/gtest.h>

#include <memory>

namespace kestrel {
namespace {

using router::Route;
using router::RouteState;
using test::runTask;
using test::StackEnv;
using test::superuserQuery;
using test::superuserRows;
using test::TabHost;

const QTimeZone kJohannesburg("Africa/Johannesburg");

// Rows of one company, linked as the program links them, with a stored document.
const QByteArray kSeed = R"SQL(
with cl as (insert into public.clients (company_id, name) values ($1::uuid, 'Zoë Café') returning id),
ci as (insert into public.client_interactions (client_id, type, summary) select id, 'call', 'Called' from cl returning id),
tm as (insert into public.team_members (company_id, full_name) values ($1::uuid, 'Thandi') returning id),
pj as (insert into public.projects (company_id, name, client_id) select $1::uuid, 'Build', id from cl returning id),
ta as (insert into public.tasks (project_id, title) select id, 'Dig' from pj returning id),
qu as (insert into public.quotes (company_id, quote_number, total) values ($1::uuid, 'Q-1', 1500) returning id),
qi as (insert into public.quote_items (quote_id, description, quantity, unit_price) select id, 'Bolt', 2, 750 from qu returning id),
iv as (insert into public.invoices (company_id, invoice_number, total) values ($1::uuid, 'I-1', 1500) returning id),
ex as (insert into public.expenses (company_id, amount, date, category) values ($1::uuid, 115.5, '2025-01-05', 'travel') returning id),
dc as (insert into public.documents (company_id, name, category, storage_path) values ($1::uuid, 'ID copy', 'id', $1::text || '/000-file.pdf') returning id),
cn as (insert into public.companion_notifications (company_id, type, title) values ($1::uuid, 'note', 'Hello') returning id),
st as (insert into public.app_settings (company_id, bank_name) values ($1::uuid, 'Ubuntu Bank')
       on conflict (company_id) do update set bank_name = excluded.bank_name returning id)
select 1)SQL";

// The list comes from the database schema, so a table that gets a company_id column later is
// counted without a change here.
QStringList companyTables()
{
    QStringList names;
    for (const auto &row : superuserRows("select table_name from information_schema.columns where table_schema = 'public' "
                                         "and column_name = 'company_id' order by 1"))
        names << QString::fromUtf8(row[0]);
    return names;
}

// Rows per table of the company, children through their parents, and its stored objects.
QMap<QString, int> holdingsOf(const QString &companyId)
{
    QMap<QString, int> counts;
    // A table name cannot be bound as a parameter, so it is placed in the text; it comes from the
    // schema query above. The company's id is bound as $1.
    for (const QString &table : companyTables())
        counts[table] = superuserQuery(QStringLiteral("select count(*) from public.%1 where company_id = $1::uuid")
                                           .arg(table)
                                           .toUtf8(),
                                       {companyId.toUtf8()})
                            .toInt();
    // The company's own row is matched by id, as it carries the value that the other tables hold
    // in company_id.
    counts[QStringLiteral("companies")] =
        superuserQuery("select count(*) from public.companies where id = $1::uuid", {companyId.toUtf8()}).toInt();
    // Items are reached through their quote, which is where the company is recorded for them.
    counts[QStringLiteral("quote_items")] =
        superuserQuery("select count(*) from public.quote_items i join public.quotes q on q.id = i.quote_id "
                       "where q.company_id = $1::uuid",
                       {companyId.toUtf8()})
            .toInt();
    // Stored objects belong to a company by the first part of their name, so nested folders are
    // counted too.
    counts[QStringLiteral("storage objects")] =
        superuserQuery("select count(*) from storage.objects where bucket_id = 'compliance-docs' and name like $1 || '/%'",
                       {companyId.toUtf8()})
            .toInt();
    return counts;
}

// Counts are never negative, so the sum is 0 only when every single count is 0.
int total(const QMap<QString, int> &counts)
{
    int sum = 0;
    for (int count : counts)
        sum += count;
    return sum;
}

// A keychain that may refuse to forget a sign-in.
class LockableStore : public secrets::CredentialStore {
public:
    // A key that was never written gives no value, which the caller can tell apart from a stored
    // empty text.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (!m_values.contains(key))
            co_return std::nullopt;
        co_return m_values.value(key);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        m_values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        // The lock is checked before anything is removed, so a refused removal leaves the value in
        // place and a later try can succeed. Reading and writing ignore the lock.
        if (locked)
            throw secrets::CredentialStoreException("The keychain is locked.");
        m_values.remove(key);
        co_return;
    }
    // Switched by the sign-out test, first to make a removal fail and then to let the same action
    // through.
    bool locked = false;

private:
    QHash<QString, QString> m_values;
};

// The tests run against the shared backend, each with new owners of its own. A page is opened
// through a small router, so a test can also see where an action leads.
class SettingsTabsStackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTheme::apply(ThemePreset::all().front());
        UiTiming::setScale(0);
        Clock::setLocalZone(kJohannesburg);
        // The date is fixed to 15 June 2025, so the year ends in the labels do not move with the
        // day the tests run.
        Clock::setNow([] { return QDateTime(QDate(2025, 6, 15), QTime(12, 0), kJohannesburg); });
        session = std::make_unique<test::AppBackendSession>(StackEnv::get().backendUrl, StackEnv::get().anonKey);
        StorageService::reset();
        // The store in memory is put in place before initialize(), so from its first access the
        // service works on that and not on the keychain of the machine.
        StorageService::setCredentialStore(std::make_shared<secrets::MemoryCredentialStore>());
        runTask(StorageService::initialize());
        NotificationService::reset();
        // Takes the place of the system's share sheet: it notes the name of each file and, while
        // holdShares is set, does not finish.
        FileShareService::setShareSheet([this](ShareRequest request) -> QCoro::Task<> {
            shared << request.displayName;
            // Waiting in short sleeps keeps the event loop running, so a test can look at the
            // buttons while the export is still under way.
            while (holdShares)
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        });
    }

    // Holds are released first, so an export left waiting by a failed test can end. The view goes
    // before the router it was built on, and the answers and choosers are cleared so that one left
    // unused does not reach the next test.
    void TearDown() override
    {
        holdShares = false;
        view.reset();
        appRouter.reset();
        DialogAnswer::setNextAnswer(std::nullopt);
        DataExportService::setFileChooser({});
        FileShareService::setShareSheet({});
        disposeSettingsProvider();
        // The provider lets go of the client before the client is destroyed, so it is not left
        // with a dangling pointer.
        IdentityProvider::setClientForTesting(nullptr);
        identity.reset();
        BuildSettings::overrideForTesting(QStringLiteral("support_email"), QJsonValue());
        BuildSettings::overrideForTesting(QStringLiteral("website_url"), QJsonValue());
        session.reset();
        StorageService::reset();
        NotificationService::reset();
        Clock::reset();
        UiTiming::setScale(1);
    }

    // A new owner, signed in, with a company.
    QString owner(const QString &tag)
    {
        // Kept for the tests that sign in again with the same address.
        email = session->signUpOwner(tag).email;
        // A test may make two owners. Without this the lookup below could answer with the company
        // of the owner before.
        SupabaseService::clearCompanyIdCache();
        return *runTask(SupabaseService::getOrCreateCompanyId());
    }

    // The first call builds the router and the view with this location as the start, and later
    // calls only navigate. A failed wait is recorded but does not stop the test, and the result
    // can be null, so callers assert on it.
    TabHost *open(const QString &location)
    {
        if (!appRouter) {
            router::Router::Options options;
            for (const char *path : {"/sars", "/account"}) {
                // Worked out here and copied into the function, which the router calls later when
                // it makes the page.
                const bool account = QLatin1String(path) == QLatin1String("/account");
                options.routes.push_back(Route::path(QString::fromLatin1(path),
                                                     [account](const RouteState &) { return new TabHost(account); }));
            }
            // Places the tabs can lead to. They get an empty widget, so a test can check the
            // location without building the real pages, and host() is null there.
            for (const char *path : {"/dashboard", "/login", "/notifications", "/settings/guide", "/privacy", "/terms"})
                options.routes.push_back(Route::path(QString::fromLatin1(path), [](const RouteState &) { return new QWidget; }));
            options.initialLocation = location;
            appRouter = std::make_unique<router::Router>(std::move(options));
            view = std::make_unique<RouterView>(*appRouter);
            view->resize(1440, 920);
            view->show();
        } else {
            appRouter->go(location);
        }
        // The location alone is not enough: the page has to be the current one too, or host()
        // would still give null.
        EXPECT_TRUE(QTest::qWaitFor([&] { return appRouter->location() == location && host(); }));
        return host();
    }
    // TabHost does not declare Q_OBJECT, so qobject_cast cannot be used for it. Gives null before
    // the first open() and on the pages that are plain widgets.
    TabHost *host() const { return view ? dynamic_cast<TabHost *>(view->currentPage()) : nullptr; }
    // Null when no settings page is shown and also when the page holds the other tab. Tests ask
    // again after navigating, because the page may be a new one.
    SarsTab *sars() const { return host() ? qobject_cast<SarsTab *>(host()->tab) : nullptr; }
    AccountTab *account() const { return host() ? qobject_cast<AccountTab *>(host()->tab) : nullptr; }

    // With no message bar on show the text is empty, so it can be compared and printed without a
    // null check.
    QString message() const
    {
        KtMessageBar *bar = KtMessageBar::current(view.get());
        return bar ? bar->text() : QString();
    }
    // The whole text has to match, not a part of it. A timeout gives false instead of failing
    // here, so the caller can print the message that was shown.
    bool waitForMessage(const QString &text, int ms = 20000) const
    {
        return QTest::qWaitFor([&] { return message() == text; }, ms);
    }

    // Goes through the client of whoever is signed in at that moment, so files have to be uploaded
    // before the next owner signs up.
    static supabase::StorageBucket bucket()
    {
        return SupabaseService::client().storage().from(QStringLiteral("compliance-docs"));
    }

    // Without a widget it takes the whole view at both widths, each at the top and at the end of
    // the page. A widget that is passed in is taken once, with the ending "_wide", as the window's
    // width does not apply to it.
    void savePictures(const QString &name, QWidget *widget = nullptr)
    {
        const QDir folder(QStringLiteral(KESTREL_TEST_ARTIFACTS));
        QWidget *shot = widget ? widget : view.get();
        for (const auto &[suffix, width] : {std::pair{"wide", 1440}, std::pair{"narrow", 860}}) {
            if (!widget)
                view->resize(width, 920);
            // Lets the new size pass through the layout before the picture is taken.
            QApplication::processEvents();
            shot->grab().save(folder.filePath(name + QLatin1Char('_') + QLatin1String(suffix) + ".png"));
            if (widget)
                break;
            if (auto *scroll = view->currentPage()->findChild<QScrollArea *>()) {
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                QApplication::processEvents();
                shot->grab().save(folder.filePath(name + QLatin1Char('_') + QLatin1String(suffix) + "_end.png"));
                // Back to the top, or the picture at the next width would start scrolled down.
                scroll->verticalScrollBar()->setValue(0);
            }
        }
        // Tests go on after the pictures, so the view returns to the size that open() gave it.
        view->resize(1440, 920);
        QApplication::processEvents();
    }

    std::unique_ptr<test::AppBackendSession> session;
    // Declared before the client that is built on it, so the store outlives that client.
    LockableStore identityStore;
    std::unique_ptr<identity::IdentityClient> identity;
    QString email;
    // The display names of the files handed to the share sheet, in the order they came. It also
    // shows that an export has got as far as sharing.
    QStringList shared;
    // While this is true a share does not end, which keeps the export and its busy flag alive.
    bool holdShares = false;
    std::unique_ptr<router::Router> appRouter;
    std::unique_ptr<RouterView> view;
};

// --- SARS -------------------------------------------------------------------------------------

TEST_F(SettingsTabsStackTest, TheYearEndBoxAndPickersFollowTheSavedSettingsOnly)
{
    owner(QStringLiteral("sars-year"));
    ASSERT_TRUE(open(QStringLiteral("/sars")));
    // Day 31 of February is fitted to the month. Seen from 15 June 2025 the next such day is 28
    // February 2026, and 30 days before it is 29 January.
    CompanySettings::Changes changes;
    changes.financialYearEndMonth = 2;
    changes.financialYearEndDay = 31;
    runTask(settingsProvider().save(settingsProvider().state().copyWith(changes)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sars()->yearEndLabel()->text() == "Next financial year end: 28 February 2026"; }))
        << sars()->yearEndLabel()->text().toStdString();
    EXPECT_EQ(sars()->reminderLabel()->text(), "SARS reminder date: 29 January 2026");

    // An unsaved month changes the form, not the read-out nor what the pickers offer.
    sars()->monthBox()->setCurrentIndex(5);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the signal is sent by hand. Index 5 is month 6, since the box counts from 0.
    Q_EMIT sars()->monthBox()->activated(5);
    EXPECT_EQ(host()->form->yearEndMonth(), 6);
    EXPECT_EQ(sars()->yearEndLabel()->text(), "Next financial year end: 28 February 2026");

    // The dialog gets a date of its own instead of the fixed clock. On 1 May 2024 the year end of
    // 29 February 2024 has passed, so 2025 is preset in a list from 2021 to 2027.
    FinancialYearDialog years(settingsProvider().state(), QDate(2024, 5, 1));
    ASSERT_EQ(years.yearBox()->count(), 7);
    EXPECT_EQ(years.yearBox()->itemText(0), "FY ending 28 February 2021");
    EXPECT_EQ(years.yearBox()->itemText(3), "FY ending 29 February 2024");
    EXPECT_EQ(years.yearBox()->itemData(6).toInt(), 2027);
    EXPECT_EQ(years.yearBox()->currentData().toInt(), 2025) << "preset to the next year end";
    // The list runs from 2020 to 2025, and the month of the given date is preset.
    StatementMonthDialog months(QDate(2024, 5, 1));
    ASSERT_EQ(months.yearBox()->count(), 6);
    EXPECT_EQ(months.yearBox()->itemData(0).toInt(), 2020);
    EXPECT_EQ(months.yearBox()->itemData(5).toInt(), 2025);
    EXPECT_EQ(months.yearBox()->currentData().toInt(), 2024);
    EXPECT_EQ(months.monthBox()->currentText(), "May");

    // The financial-year export names the year end of the saved settings.
    DialogAnswer::setNextAnswer(2024);
    // The prepared answer stands in for the year picker. The message has to name 29 February 2024,
    // although the form holds June at this point, because the export uses the saved year end.
    sars()->exportButton("Financial Year CSV")->click();
    EXPECT_TRUE(waitForMessage("Financial year CSV ready for 29 February 2024")) << message().toStdString();
    // Exactly one file was shared, so the single click did not start a second export.
    EXPECT_EQ(shared.filter("kestrel_sars_financial_year_").size(), 1) << shared.join(',').toStdString();
}

// The PDF buttons have one flag and the CSV buttons another. A running PDF export makes all three
// of its buttons spin, while a running CSV export disables both but only the pressed one spins.
TEST_F(SettingsTabsStackTest, ExportsShareTheirKindsBusyFlag)
{
    owner(QStringLiteral("sars-busy"));
    ASSERT_TRUE(open(QStringLiteral("/sars")));
    SarsTab *tab = sars();
    // The first value is whether the button can be pressed, the second whether it spins.
    const auto state = [tab](const char *label) {
        BusyButton *button = tab->exportButton(QString::fromLatin1(label));
        return std::pair{button->isEnabled(), button->isSpinning()};
    };

    // Set before the click, so the export cannot finish before the buttons have been looked at.
    holdShares = true;
    DialogAnswer::setNextAnswer(QDate(2025, 5, 1));
    tab->exportButton("Monthly PDF")->click();
    // The name arrives when the share sheet is called, so from here the export is held inside its
    // last step.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shared.contains("Statement_May_2025.pdf"); }, 20000))
        << shared.join(',').toStdString();
    EXPECT_TRUE(tab->isBusy(SarsTab::Flow::Pdf));
    for (const char *pdf : {"Full Business PDF", "Financial Year PDF", "Monthly PDF"})
        EXPECT_EQ(state(pdf), (std::pair{false, true})) << pdf;
    for (const char *other : {"Full Business CSV", "Financial Year CSV", "Document Package"})
        EXPECT_EQ(state(other), (std::pair{true, false})) << other;
    // Qt ignores click() on a disabled button. The share count further down proves that no second
    // export was started.
    tab->exportButton("Full Business PDF")->click();
    holdShares = false;
    EXPECT_TRUE(waitForMessage("Monthly PDF ready for May 2025")) << message().toStdString();
    EXPECT_FALSE(tab->isBusy(SarsTab::Flow::Pdf));
    EXPECT_EQ(state("Monthly PDF"), (std::pair{true, false}));
    EXPECT_EQ(shared.filter("Full_Business_Report").size(), 0) << "a disabled button starts nothing";

    // Holding again, as the flag was cleared to let the PDF export end.
    holdShares = true;
    tab->exportButton("Full Business CSV")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shared.filter("kestrel_data_export_").size() == 1; }, 20000));
    EXPECT_EQ(state("Full Business CSV"), (std::pair{false, true}));
    EXPECT_EQ(state("Financial Year CSV"), (std::pair{false, false})) << "disabled, keeping its icon";
    // The PDF flag is not touched by a CSV export, so both kinds can run side by side.
    EXPECT_EQ(state("Monthly PDF"), (std::pair{true, false}));
    holdShares = false;
    EXPECT_TRUE(waitForMessage("CSV export ready to share or save")) << message().toStdString();
    EXPECT_EQ(state("Financial Year CSV"), (std::pair{true, false}));
}

TEST_F(SettingsTabsStackTest, WithoutACompanyTheCsvExportSaysSo)
{
    const QString company = owner(QStringLiteral("sars-nocompany"));
    // The holder's load would make a company when there is none: let it end first, then take it away.
    runTask(settingsProvider().reload());
    // The settings row goes before the company that it names.
    superuserQuery("delete from public.app_settings where company_id = $1::uuid", {company.toUtf8()});
    superuserQuery("delete from public.companies where id = $1::uuid", {company.toUtf8()});
    // The id is remembered on the client, so without this the export would still look for the
    // deleted company.
    SupabaseService::clearCompanyIdCache();
    ASSERT_TRUE(open(QStringLiteral("/sars")));

    sars()->exportButton("Full Business CSV")->click();
    EXPECT_TRUE(waitForMessage("CSV export failed: No company found for export")) << message().toStdString();
    // The flag has to be cleared on a failure too, or the CSV buttons would stay disabled until
    // the page is opened again.
    EXPECT_FALSE(sars()->isBusy(SarsTab::Flow::Csv));
    EXPECT_TRUE(sars()->exportButton("Full Business CSV")->isEnabled());
}

TEST_F(SettingsTabsStackTest, TheReminderRowsCountWhatIsScheduled)
{
    owner(QStringLiteral("sars-summary"));
    QList<ScheduledReminder> reminders;
    // The part before the colon gives the kind: two reminders for invoices and one for a meeting,
    // which leaves the row between them with none.
    for (const char *payload : {"invoice:1", "invoice:2", "meeting:7"}) {
        ScheduledReminder reminder;
        // The size is read before the reminder is added, so the ids are 1, 2 and 3.
        reminder.id = int(reminders.size()) + 1;
        reminder.title = QStringLiteral("Reminder");
        reminder.payload = QString::fromLatin1(payload);
        // After the fixed date of 15 June 2025, so all three are still ahead.
        reminder.localDate = QDate(2025, 7, 1);
        reminder.localTime = QTime(9, 0);
        reminder.zoneId = kJohannesburg.id();
        reminders << reminder;
    }
    // Written before the page is opened, because the page starts loading its summary in its
    // constructor.
    ReminderScheduleStore::save(ReminderScheduleStore::defaultPath(), reminders);
    ASSERT_TRUE(open(QStringLiteral("/sars")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host()->form->summaryLoading(); }, 10000));
    // Loading can end a moment before the labels are built, so the total is waited for separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sars()->findChild<QLabel *>("summaryTotal"); }));

    QStringList states;
    QStringList colours;
    // Children are found in the order they were added, so the texts and colours can be compared
    // row by row.
    for (QLabel *state : sars()->findChildren<QLabel *>("reminderState")) {
        states << state->text();
        // Any other colour becomes "?" and fails the comparison, so a changed colour is not taken
        // for one of the two.
        colours << (state->styleSheet().contains("#059669") ? "green" : state->styleSheet().contains("#94a3b8") ? "grey" : "?");
    }
    EXPECT_EQ(states, (QStringList{"2 active", "Not active", "1 active"}));
    EXPECT_EQ(colours, (QStringList{"green", "grey", "green"}));
    EXPECT_EQ(sars()->findChild<QLabel *>("summaryTotal")->text(), "Total scheduled: 3");
    EXPECT_EQ(sars()->findChild<QLabel *>("summaryIntro")->text(), "These reminder types are currently scheduled on this device.");
}

// --- Account ----------------------------------------------------------------------------------

TEST_F(SettingsTabsStackTest, HelpRowsLeadToTheirPagesAndAFailedSignOutSaysWhy)
{
    // Both values are set before the page is opened, as the Support row is built from them.
    BuildSettings::overrideForTesting(QStringLiteral("support_email"), QStringLiteral("help@kestrel.example"));
    BuildSettings::overrideForTesting(QStringLiteral("website_url"), QStringLiteral("https://kestrel.example"));
    owner(QStringLiteral("account-help"));
    // This store can be locked, which is how the failing sign-out further down is produced.
    identity = test::installAppIdentityClient(identityStore);
    runTask(identity->initialize());
    ASSERT_TRUE(open(QStringLiteral("/account")));
    QMap<QString, QString> subtitles;
    for (QWidget *row : account()->findChildren<QWidget *>("helpRow")) {
        // A row without a second line is recorded as an empty text, as with the Privacy Policy.
        // Comparing the whole map also catches a row too many or too few.
        QLabel *subtitle = row->findChild<QLabel *>("helpSubtitle");
        subtitles[row->accessibleName()] = subtitle ? subtitle->text() : QString();
    }
    EXPECT_EQ(subtitles, (QMap<QString, QString>{{"Usage Guide", "How to use the app, record transactions, and export for SARS"},
                                                  {"Privacy Policy", ""},
                                                  {"Terms of Use", ""},
                                                  {"Support", "help@kestrel.example • https://kestrel.example"},
                                                  {"App Version", "Version 1.0.0"}}));
    // Rows are found by their accessible name, so their order does not matter.
    for (QWidget *row : account()->findChildren<QWidget *>("helpRow"))
        if (row->accessibleName() == "Usage Guide")
            QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return appRouter->location() == "/settings/guide"; }));

    ASSERT_TRUE(open(QStringLiteral("/account")));
    // With the store locked, the sign-in at the identity provider cannot be forgotten. The
    // sign-out then has to report the reason and stay on the page.
    identityStore.locked = true;
    account()->button("signOut")->click();
    EXPECT_TRUE(waitForMessage("Sign out failed: The keychain is locked.")) << message().toStdString();
    EXPECT_EQ(appRouter->location(), "/account");
    identityStore.locked = false;
    // The same button works once the store is unlocked, so the failed try left nothing behind that
    // blocks it.
    account()->button("signOut")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return appRouter->location() == "/login"; }));
    EXPECT_FALSE(SupabaseService::currentUser().has_value());
}

TEST_F(SettingsTabsStackTest, ThePasswordChangesAtTheIdentityProviderAndTheBackend)
{
    owner(QStringLiteral("account-password"));
    // The backend account exists already. The same address and password are now registered at the
    // identity emulator, so that both can be checked after the change.
    const QByteArray token = test::IdentityEmulator::signUp(email, test::AppBackendSession::kPassword);
    ASSERT_FALSE(token.isEmpty());
    // The address is confirmed before the sign-in below.
    ASSERT_TRUE(test::IdentityEmulator::verifyEmail(token, email));
    identity = test::installAppIdentityClient(identityStore);
    runTask(identity->initialize());
    runTask(AuthService::signIn(email, test::AppBackendSession::kPassword));
    ASSERT_TRUE(open(QStringLiteral("/account")));

    // Detached, because the task waits for the dialog that this test has to fill in. Running it to
    // the end here would never come back.
    detach(account()->changePassword(), account());
    ChangePasswordDialog *dialog = nullptr;
    // The condition also assigns: a dialog of another type gives null and the wait goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog = qobject_cast<ChangePasswordDialog *>(QApplication::activeModalWidget()); }));
    for (LabelledField *field : {dialog->currentField(), dialog->newField(), dialog->confirmField()})
        EXPECT_EQ(field->lineEdit()->echoMode(), QLineEdit::Password);
    // The blanks at both ends are part of the password, and the last sign-ins depend on them.
    const QString next = QStringLiteral("  New-Passw0rd ");

    // Empty fields, then a wrong current password: the dialog stays open and says why.
    dialog->confirmButton()->click();
    EXPECT_EQ(dialog->currentField()->error(), "Enter your current password");
    dialog->currentField()->lineEdit()->setText(QStringLiteral("not-the-password"));
    dialog->newField()->lineEdit()->setText(next);
    dialog->confirmField()->lineEdit()->setText(next);
    dialog->confirmButton()->click();
    // The visible error label shows that the attempt has run its course; not updating would also
    // be true before it began.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isUpdating() && dialog->errorLabel()->isVisible(); }, 15000));
    EXPECT_EQ(dialog->errorLabel()->text(), "Your current password is incorrect.");
    EXPECT_TRUE(waitForMessage("Your current password is incorrect.")) << message().toStdString();
    EXPECT_TRUE(dialog->isVisible());

    // Only this field is corrected. The other two still hold the new password from the failed try.
    dialog->currentField()->lineEdit()->setText(test::AppBackendSession::kPassword);
    dialog->confirmButton()->click();
    EXPECT_TRUE(waitForMessage("Password updated successfully.")) << message().toStdString();
    EXPECT_TRUE(SupabaseService::currentUser().has_value()) << "the session stays";

    // The next sign-in takes the new password as typed, blanks and all, and refuses the old one.
    runTask(AuthService::signOut());
    // The old password is tried through the common sign-in and then at the backend alone, since a
    // change that reached only one of the two would pass a single check. The trimmed form of the
    // new one has to fail as well.
    EXPECT_THROW(runTask(AuthService::signIn(email, test::AppBackendSession::kPassword)), std::exception);
    EXPECT_THROW(runTask(SupabaseService::signIn(email, test::AppBackendSession::kPassword)), std::exception);
    EXPECT_THROW(runTask(AuthService::signIn(email, next.trimmed())), std::exception);
    // Clears whatever the failed tries may have left before the sign-ins that have to succeed.
    runTask(AuthService::signOut());
    // First the backend by itself, then the common sign-in, both with the password exactly as
    // typed.
    runTask(SupabaseService::signIn(email, next));
    runTask(SupabaseService::signOut());
    runTask(AuthService::signIn(email, next));
    EXPECT_TRUE(SupabaseService::currentUser().has_value());
}

TEST_F(SettingsTabsStackTest, DeletingCompanyDataLeavesNothingOfItAndEverythingOfAnotherOwner)
{
    // A second owner with the same kinds of rows and a file. Their holdings are counted before the
    // deletion and compared afterwards, so a delete that reaches too far is noticed.
    const QString other = owner(QStringLiteral("delete-other"));
    superuserQuery(kSeed, {other.toUtf8()});
    // Uploaded while this owner is still signed in, as the next call signs in somebody else.
    runTask(bucket().upload(other + "/000-file.pdf", "kept"));
    const QMap<QString, int> otherBefore = holdingsOf(other);

    const QString company = owner(QStringLiteral("delete-mine"));
    superuserQuery(kSeed, {company.toUtf8()});
    // The names run from 000-file.pdf to 104-file.pdf. A storage listing gives 100 entries by
    // default, so the deletion has to go on after the first batch. The first file is the one that
    // the seeded document points to.
    for (int i = 0; i < 105; ++i)
        runTask(bucket().upload(QStringLiteral("%1/%2-file.pdf").arg(company).arg(i, 3, 10, QLatin1Char('0')), "x"));
    // Two folders deep, so a deletion that lists only the top folder would leave it behind. It
    // brings the count to 106.
    runTask(bucket().upload(company + "/receipts/2025/nested.pdf", "deep"));
    ASSERT_EQ(holdingsOf(company)["storage objects"], 106);
    const auto objectIds = [](const QString &folder) {
        QStringList ids;
        for (const auto &row : superuserRows("select id::text from storage.objects where bucket_id = 'compliance-docs' "
                                             "and name like $1 || '/%'",
                                             {folder.toUtf8()}))
            ids << QString::fromUtf8(row[0]).toLower();
        return ids;
    };
    // The ids are read now, because the rows they come from are gone after the deletion and the
    // files on disk could no longer be matched.
    const QStringList mine = objectIds(company);
    const QStringList theirs = objectIds(other);
    // The file bodies the backend keeps on disk for those objects.
    const auto bodiesOf = [](const QStringList &ids) {
        // Counts the stored files whose name begins with one of the ids, at whatever depth they
        // lie.
        int found = 0;
        QDirIterator files(StackEnv::get().runDir + QStringLiteral("/storage"), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString name = QFileInfo(files.next()).fileName();
            for (const QString &id : ids)
                found += name.startsWith(id) ? 1 : 0;
        }
        return found;
    };
    ASSERT_EQ(bodiesOf(mine), 106);
    // Local state of two sorts: the companion session has to go with the company, while the
    // walkthrough choices belong to the owner and have to stay.
    runTask(StorageService::setCompanionSession("member-1", company, "abcd1234", "Thandi"));
    runTask(StorageService::setOwnerWalkthroughEnabled(false));
    runTask(StorageService::setOwnerWalkthroughProgress(true, 3));

    ASSERT_TRUE(open(QStringLiteral("/account")));
    // The reset fails inside the backend's transaction: every row stays, and the tab says so.
    // (A test fixture that refuses only this company's rows, so other tests on the stack are untouched.)
    const QByteArray refuse = "test_refuse_delete_" + company.left(8).toUtf8();
    // Raising inside the trigger ends the transaction, so the rows that were deleted before it
    // come back too. Rows of other companies pass through unchanged.
    superuserQuery("create function public." + refuse + "() returns trigger language plpgsql as $$ begin "
                   "if old.company_id = '" + company.toUtf8() + "'::uuid then raise exception 'refused by test fixture'; "
                   "end if; return old; end $$");
    superuserQuery("create trigger " + refuse + " before delete on public.clients for each row execute function public." +
                   refuse + "()");
    // Prepared before each run as the answer to the confirmation. It serves one question, so the
    // second run sets it again.
    DialogAnswer::setNextAnswer(true);
    // Given a full minute, as more than a hundred files are removed on the way.
    runTask(account()->deleteCompanyData(), std::chrono::seconds(60));
    // The trigger goes before the function it uses, and both go before the checks, so a failed
    // check does not leave them on the shared stack.
    superuserQuery("drop trigger " + refuse + " on public.clients");
    superuserQuery("drop function public." + refuse + "()");
    EXPECT_TRUE(QTest::qWaitFor([&] { return message().startsWith("Delete failed: "); })) << message().toStdString();
    EXPECT_TRUE(message().endsWith("refused by test fixture. Your records were kept; run Delete Company Data again to finish."))
        << message().toStdString();
    // The rows are all back, but the files are not: storage lies outside the database transaction.
    // This is why a second run is needed.
    const QMap<QString, int> kept = holdingsOf(company);
    EXPECT_EQ(kept["clients"], 1);
    EXPECT_EQ(kept["quote_items"], 1);
    EXPECT_EQ(kept["companies"], 1);
    EXPECT_EQ(kept["storage objects"], 0) << "the files went first, the nested one too";
    EXPECT_EQ(appRouter->location(), "/account");
    EXPECT_FALSE(account()->isDeleting());
    EXPECT_TRUE(StorageService::getCompanionSession().has_value()) << "nothing local is dropped on a failure";

    // The second run finishes the job.
    DialogAnswer::setNextAnswer(true);
    // Nothing blocks the rows now, and the files are already gone, so this run also shows that a
    // deletion with no files left goes through.
    runTask(account()->deleteCompanyData(), std::chrono::seconds(60));
    EXPECT_TRUE(waitForMessage("Company data was deleted and your account has been reset to a new company."))
        << message().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return appRouter->location() == "/dashboard"; }));
    const QMap<QString, int> after = holdingsOf(company);
    // On a failure the message lists the tables that still hold something, which the sum alone
    // would not tell.
    EXPECT_EQ(total(after), 0) << [&] {
        QStringList left;
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            if (it.value())
                left << it.key();
        return left.join(',').toStdString();
    }();
    EXPECT_EQ(holdingsOf(other), otherBefore);
    // The rows in storage.objects and the files on disk are separate things, so both are checked.
    // The one file of the other owner is still there.
    EXPECT_EQ(bodiesOf(mine), 0);
    EXPECT_EQ(bodiesOf(theirs), 1);
    // The companion session is dropped only now that the deletion has succeeded, and the
    // walkthrough settings keep the values given above.
    EXPECT_FALSE(StorageService::getCompanionSession().has_value());
    EXPECT_FALSE(StorageService::isOwnerWalkthroughEnabled());
    EXPECT_TRUE(StorageService::isOwnerWalkthroughCompleted());
    EXPECT_EQ(StorageService::getOwnerWalkthroughStepIndex(), 3);
    // The owner stays signed in and has a company again, but with another id than the deleted one.
    const std::optional<QString> fresh = runTask(SupabaseService::getCompanyId());
    EXPECT_TRUE(fresh && *fresh != company) << "the holder's reload made the new, empty company";
}

TEST_F(SettingsTabsStackTest, ARestoreThatDropsAColumnShowsItsReportAfterTheSuccess)
{
    const QString company = owner(QStringLiteral("account-restore"));
    QTemporaryDir folder;
    const QString path = folder.filePath("backup.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The name in "_meta" marks the file as one of this program's own. The clients table has no
    // "shoe_size", so that column has to be dropped and reported while the row itself is restored.
    const QJsonObject backup{{"_meta", QJsonObject{{"app", "Kestrel SA"}}},
                             {"app_settings", QJsonObject{{"bank_name", "Restored Bank"}}},
                             {"clients", QJsonArray{QJsonObject{{"name", "Restored"}, {"shoe_size", 9}}}}};
    file.write(QJsonDocument(backup).toJson());
    // Closed before it is chosen, so that the whole text is on disk.
    file.close();
    DataExportService::setFileChooser([path] { return std::optional<QString>(path); });
    ASSERT_TRUE(open(QStringLiteral("/account")));

    // Another program's JSON is refused before anything is asked or written.
    const QString foreign = folder.filePath("foreign.json");
    QFile other(foreign);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(R"({"_meta": {"app": "Ledger Pro"}, "clients": [{"name": "Foreign"}]})");
    other.close();
    // Replaces the chooser set above for this one run. The good backup is chosen again afterwards.
    DataExportService::setFileChooser([foreign] { return std::optional<QString>(foreign); });
    runTask(account()->restoreBusinessData());
    EXPECT_TRUE(waitForMessage("Restore failed: This file is not a Kestrel SA backup")) << message().toStdString();
    // A refused file has to clear the flag too, or the restore that follows could not start.
    EXPECT_FALSE(account()->isRestoring());
    DataExportService::setFileChooser([path] { return std::optional<QString>(path); });

    DialogAnswer::setNextAnswer(true);
    // Detached, because the task stays open until the report is closed, and the test does that
    // itself.
    detach(account()->restoreBusinessData(), account());
    FormDialog *report = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        report = qobject_cast<FormDialog *>(QApplication::activeModalWidget());
        return report && report->objectName() == "restoreReportDialog";
    }, 20000)) << message().toStdString();
    // The success message is expected while the report is still open, so it does not wait for the
    // report to be confirmed.
    EXPECT_TRUE(waitForMessage("Backup restored successfully")) << message().toStdString();
    const QString text = report->findChild<QLabel *>("restoreReportText")->text();
    EXPECT_TRUE(text.contains("clients: shoe_size")) << text.toStdString();
    report->confirmButton()->click();
    // The restore counts as running until the report is closed.
    EXPECT_FALSE(account()->isRestoring());
    EXPECT_EQ(superuserQuery("select count(*) from public.clients where company_id = $1::uuid and name = 'Restored'",
                             {company.toUtf8()}),
              "1");
    // The baseline is what the form compares its edits with, so this shows a refill from the
    // restored settings and not just a changed field.
    EXPECT_EQ(host()->form->baseline().bankName, "Restored Bank") << "the form shows the restored settings";
}

// --- pictures ---------------------------------------------------------------------------------

TEST_F(SettingsTabsStackTest, PicturesOfTheSarsAndAccountTabsAndTheDeleteDialog)
{
    // Fixed values, so that the Support row in the pictures does not depend on the build settings.
    BuildSettings::overrideForTesting(QStringLiteral("support_email"), QStringLiteral("help@kestrel.example"));
    BuildSettings::overrideForTesting(QStringLiteral("website_url"), QStringLiteral("https://kestrel.example"));
    owner(QStringLiteral("pictures"));
    ASSERT_TRUE(open(QStringLiteral("/sars")));
    (void)QTest::qWaitFor([&] { return !host()->form->summaryLoading(); }, 5000);
    // The wait before this is allowed to run out: a picture of the loading state is still of use,
    // so the result is dropped on purpose.
    savePictures(QStringLiteral("settings_sars_tab"));
    ASSERT_TRUE(open(QStringLiteral("/account")));
    savePictures(QStringLiteral("settings_account_tab"));

    // Opened with show() and not run as a blocking dialog, so the test can type into it and take
    // its picture.
    auto *dialog = new DeleteCompanyDataDialog(view.get());
    dialog->show();
    // Typed key by key, so the dialog reacts to the word as it would to a user.
    QTest::keyClicks(dialog->confirmationEdit(), QStringLiteral("DELETE"));
    QApplication::processEvents();
    dialog->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(QStringLiteral("settings_delete_dialog.png")));
    ChangePasswordDialog password({}, {}, view.get());
    password.show();
    // Pressed with the fields empty, so that the picture shows the messages under them.
    password.confirmButton()->click();
    QApplication::processEvents();
    password.grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(QStringLiteral("settings_password_dialog.png")));
    dialog->close();
}

} // namespace
} // namespace kestrel
