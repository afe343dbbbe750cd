// The client list, form and page offscreen in a router view, against the shared stack: what the
// owner does on each screen is checked in the backend, and each screen is drawn at the full window
// size and at the narrowest.
#include "app/core/clock.h"
#include "app/core/supabase_service.h"
#include "app/customers/clients/add_client_screen.h"
#include "app/customers/clients/client_detail_screen.h"
#include "app/customers/clients/clients_screen.h"
#include "app/customers/clients/crm_service.h"
#include "app/customers/customers_routes.h"
#include "app/desktop/notification_service.h"
#include "app/desktop/url_opener.h"
#include "app/shell/placeholder_route.h"
#include "app/shell/router_view.h"
#include "app/ui/app_theme.h"
#include "app/ui/dialog_answer.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/theme_preset.h"
#include "app/ui/ui_timing.h"
#include "platform/router/router.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace kestrel {
namespace {

using test::runTask;
using test::StackEnv;

// Drives the client screens as a signed-in owner and compares what they show with what the backend
// holds. Each test signs up its own owner through the fixture, adds clients through the service,
// opens a location in a fresh router and view, and then types, clicks or runs actions on the page.
// Dialogs, link opening, notices and the clock are replaced through static hooks, so an answer has
// to be set before the step that asks for it. Results arrive asynchronously, which is why most
// checks after an action wait. TearDown clears the hooks for the next test.
class ClientScreensStackTest : public ::testing::Test {
protected:
    // Runs after the fixture's members are built, so the owner is already signed up, and before
    // open() creates any widget.
    void SetUp() override
    {
        AppTheme::apply(ThemePreset::all().front());
        UiTiming::setScale(0);
    }
    void TearDown() override
    {
        // The view goes first because it was built on a reference to the router.
        view.reset();
        appRouter.reset();
        DialogAnswer::setNextAnswer(std::nullopt);
        // A test's opener may capture its local variables by reference, so it must not outlive
        // that test.
        UrlOpener::setOpener({});
        NotificationService::reset();
        NotificationService::setPresenter({});
        Clock::reset();
    }

    // Builds the router and the view for one test and starts at the location. Tests call it once
    // and move on with appRouter->go().
    void open(const QString &location)
    {
        router::Router::Options options;
        options.routes = customersRoutes();
        // Paths outside the customer screens get a placeholder page, so that an action leading to
        // one, such as New Quote, has a route to land on.
        for (const char *path : {"/quotes/create", "/invoices/create", "/deals/add", "/projects/add"})
            options.routes.push_back(placeholderRoute(QString::fromLatin1(path), QStringLiteral("Form")));
        // Has to be set before the options are moved into the router.
        options.initialLocation = location;
        appRouter = std::make_unique<router::Router>(std::move(options));
        view = std::make_unique<RouterView>(*appRouter);
        view->resize(1440, 920);
        view->show();
    }
    // Waits until the current page is of the wanted type and has finished loading. A timeout
    // records a failure but does not stop the test, and a page of another type comes back as null,
    // so callers assert on the pointer before using it.
    template <typename Screen>
    Screen *shown()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] {
            auto *screen = qobject_cast<Screen *>(view->currentPage());
            return screen && !screen->isLoading();
        }));
        return qobject_cast<Screen *>(view->currentPage());
    }
    // Looks the bar up again on each poll, since it may not exist yet or may still show an earlier
    // message. The whole text has to match.
    bool waitForMessage(const QString &text)
    {
        return QTest::qWaitFor([&] {
            KtMessageBar *bar = KtMessageBar::current(view.get());
            return bar && bar->text() == text;
        });
    }
    // The screen at the full window and at the narrowest width the layout takes.
    void pictures(const QString &name)
    {
        for (const int width : {1440, 860}) {
            view->resize(width, 920);
            // Lets the layout settle at the new width before the picture is taken. The name
            // "clients_list" gives clients_list_1440.png and clients_list_860.png.
            QCoreApplication::processEvents();
            view->grab().save(
                QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(QStringLiteral("%1_%2.png").arg(name).arg(width)));
        }
        // Back to the size open() set, so the steps after a picture do not run in the narrow
        // layout.
        view->resize(1440, 920);
        QCoreApplication::processEvents();
    }

    // Stores a client directly through the service, without a screen. The columns that are not
    // parameters here go in empty or absent.
    static Client add(const QString &name, const QString &status, std::optional<QString> contact = std::nullopt,
                      const QString &email = {})
    {
        return runTask(CrmService::addClient(name, contact, email, {}, std::nullopt, {}, std::nullopt, std::nullopt,
                                             std::nullopt, status, {}, std::nullopt));
    }
    // Reads the names from the backend, not from the screen, so a test can tell a row that is
    // merely hidden from one that is gone.
    static QStringList storedNames()
    {
        QStringList names;
        for (const Client &c : runTask(CrmService::getAll()))
            names.append(c.name);
        return names;
    }
    // Counts the logged interactions with a query made straight on the database, past the app's
    // own services. The answer is text, hence the trimming and the conversion.
    static int interactions(const QString &clientId, const char *type)
    {
        return test::superuserQuery("select count(*) from client_interactions where client_id = $1 and type = $2",
                              {clientId.toUtf8(), QByteArray(type)})
            .trimmed()
            .toInt();
    }

    // Declared before the owner, whose initializer signs up through it.
    test::AppBackendSession session{StackEnv::get().backendUrl, StackEnv::get().anonKey};
    supabase::User owner = session.signUpOwner(QStringLiteral("clientsui"));
    // Declared before the view, so that the view, which refers to it, is also destroyed first.
    std::unique_ptr<router::Router> appRouter;
    std::unique_ptr<RouterView> view;
};

TEST_F(ClientScreensStackTest, ListSearchesNarrowsByChipAndDeletesFromTheRowMenu)
{
    add(QStringLiteral("Alpha Builders"), QStringLiteral("active"), QStringLiteral("Ann Smith"));
    add(QStringLiteral("Bravo Plumbing"), QStringLiteral("lead"), std::nullopt, QStringLiteral("hello@bravo.co.za"));
    const Client charlie = add(QStringLiteral("Charlie Electrical"), QStringLiteral("lead"));
    open(QStringLiteral("/clients"));
    auto *screen = shown<ClientsScreen>();
    ASSERT_NE(screen, nullptr);
    auto *search = screen->findChild<QLineEdit *>(QStringLiteral("clientSearch"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->shownNames().size() == 3; }));
    // The client added last comes first.
    EXPECT_EQ(screen->shownNames(), QStringList({"Charlie Electrical", "Bravo Plumbing", "Alpha Builders"}));
    pictures(QStringLiteral("clients_list"));

    QTest::keyClicks(search, QStringLiteral("bra"));
    // Each key changes the search and the answers come from the backend, so the narrowed list has
    // to be waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->shownNames() == QStringList({"Bravo Plumbing"}); }));
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->shownNames().size() == 3; }));
    QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("chip_lead")), Qt::LeftButton);
    // No wait here: a chip filters the rows already loaded.
    EXPECT_EQ(screen->shownNames(), QStringList({"Charlie Electrical", "Bravo Plumbing"}));

    auto *list = screen->findChild<QListView *>(QStringLiteral("clientList"));
    list->setFocus();
    // With the lead chip still on, row 0 is Charlie Electrical, the client both delete attempts
    // below aim at.
    list->setCurrentIndex(list->model()->index(0, 0));
    // Delete on the keyboard, then cancelled: nothing goes.
    DialogAnswer::setNextAnswer(false);
    QTest::keyClick(list, Qt::Key_Delete);
    QCoreApplication::processEvents();
    // The backend still has all three, including Alpha Builders, which the chip hides from the
    // list.
    EXPECT_EQ(storedNames().size(), 3);

    // Right-click, Delete, confirmed: gone from the backend and the list.
    const QPoint row = list->visualRect(list->model()->index(0, 0)).center();
    // The event goes to the viewport, so the row's centre is given in viewport coordinates and
    // once more in global ones.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, row, list->viewport()->mapToGlobal(row));
    QApplication::sendEvent(list->viewport(), &rightClick);
    auto *menu = screen->findChild<QMenu *>(QStringLiteral("clientRowMenu"));
    ASSERT_NE(menu, nullptr);
    // Queued before the action is triggered, because the confirmation takes its answer from here.
    DialogAnswer::setNextAnswer(true);
    for (QAction *action : menu->actions()) {
        if (action->text() == QLatin1String("Delete"))
            action->trigger();
    }
    // Only one lead is left under the chip; Alpha Builders is still stored, as the last check
    // shows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->shownNames() == QStringList({"Bravo Plumbing"}); }));
    EXPECT_FALSE(runTask(CrmService::getById(charlie.id)).has_value());
    EXPECT_EQ(storedNames(), QStringList({"Bravo Plumbing", "Alpha Builders"}));
}

TEST_F(ClientScreensStackTest, FormRequiresANameKeepsTagsDistinctAndStoresTheClient)
{
    open(QStringLiteral("/clients/add"));
    auto *form = shown<AddClientScreen>();
    ASSERT_NE(form, nullptr);
    auto *name = static_cast<QLineEdit *>(form->field(QStringLiteral("name")));
    auto *error = form->findChild<QLabel *>(QStringLiteral("nameError"));
    auto *saveButton = form->findChild<QPushButton *>(QStringLiteral("saveClient"));
    // A name of blanks alone counts as missing, just like an empty one.
    for (const char *blank : {"", "   "}) {
        SCOPED_TRACE(blank);
        name->setText(QString::fromLatin1(blank));
        QTest::mouseClick(saveButton, Qt::LeftButton);
        EXPECT_TRUE(error->isVisible());
        EXPECT_EQ(error->text(), "Required");
    }

    QTest::keyClicks(name, QStringLiteral("Delta Traders"));
    QTest::keyClicks(form->field(QStringLiteral("city")), QStringLiteral("Durban"));
    auto *tagInput = static_cast<QLineEdit *>(form->field(QStringLiteral("tagInput")));
    QTest::keyClicks(tagInput, QStringLiteral("  VIP  "));
    QTest::keyClick(tagInput, Qt::Key_Return);
    // The blanks around the typed tag are trimmed, and the input is emptied once the tag is taken.
    EXPECT_EQ(form->tags(), QStringList({"VIP"}));
    EXPECT_EQ(tagInput->text(), "");
    QTest::keyClicks(tagInput, QStringLiteral("VIP"));
    QTest::keyClick(tagInput, Qt::Key_Return);
    EXPECT_EQ(form->tags(), QStringList({"VIP"}));
    EXPECT_EQ(tagInput->text(), "VIP"); // a repeat stays in the input
    // Replaces the refused "VIP" left in the input. Tags are compared with their case, so "vip" is
    // a new one.
    tagInput->setText(QStringLiteral("vip"));
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("addTag")), Qt::LeftButton);
    // Typed without clearing first: had the button not emptied the input, the tag would come out
    // as "vipretail".
    QTest::keyClicks(tagInput, QStringLiteral("retail"));
    QTest::keyClick(tagInput, Qt::Key_Return);
    EXPECT_EQ(form->tags(), QStringList({"VIP", "vip", "retail"}));
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("tag:retail")), Qt::LeftButton);
    EXPECT_EQ(form->tags(), QStringList({"VIP", "vip"}));
    auto *status = static_cast<QComboBox *>(form->field(QStringLiteral("status")));
    status->setFocus();
    QTest::keyClick(status, Qt::Key_Down);
    // The item's data is what gets stored, so it is checked here and again on the saved client
    // below.
    EXPECT_EQ(status->currentData().toString(), "lead");
    pictures(QStringLiteral("client_form"));
    QScrollBar *scroll = form->findChild<QScrollArea *>()->verticalScrollBar();
    scroll->setValue(scroll->maximum());
    pictures(QStringLiteral("client_form_end"));
    // Neither the refused saves nor the tag edits have written anything yet.
    EXPECT_TRUE(storedNames().isEmpty());

    QTest::mouseClick(saveButton, Qt::LeftButton);
    EXPECT_TRUE(waitForMessage(QStringLiteral("Client added")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return appRouter->location() == "/clients"; }));
    const QList<Client> stored = runTask(CrmService::getAll());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.front().name, "Delta Traders");
    EXPECT_EQ(stored.front().city, "Durban");
    EXPECT_EQ(stored.front().status, "lead");
    EXPECT_EQ(stored.front().tags, QStringList({"VIP", "vip"}));
    // Both fields were left blank, but the contact person is stored as absent and the email as an
    // empty text.
    EXPECT_EQ(stored.front().contactPerson, std::nullopt);
    EXPECT_EQ(stored.front().email, "");

    // The same client, edited.
    appRouter->go(QStringLiteral("/clients/") + stored.front().id + QStringLiteral("/edit"));
    // Editing uses the same screen class as adding, now filled from the stored client.
    auto *edit = shown<AddClientScreen>();
    ASSERT_NE(edit, nullptr);
    auto *editName = static_cast<QLineEdit *>(edit->field(QStringLiteral("name")));
    EXPECT_EQ(editName->text(), "Delta Traders");
    EXPECT_EQ(edit->tags(), QStringList({"VIP", "vip"}));
    editName->setText(QStringLiteral("Delta Traders (Pty) Ltd"));
    edit->save();
    // The text differs from the one shown after adding, so a bar left over from the first save
    // cannot satisfy this wait.
    EXPECT_TRUE(waitForMessage(QStringLiteral("Client updated")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return appRouter->location() == "/clients"; }));
    // A single name shows that the row was changed and no second one was added.
    EXPECT_EQ(storedNames(), QStringList({"Delta Traders (Pty) Ltd"}));
}

TEST_F(ClientScreensStackTest, SaveWhileSignedOutShowsTheErrorAndKeepsTheInput)
{
    open(QStringLiteral("/clients/add"));
    auto *form = shown<AddClientScreen>();
    ASSERT_NE(form, nullptr);
    // Signing out only after the form is open makes the save the step that fails, not the loading
    // of the page.
    runTask(SupabaseService::signOut());
    auto *name = static_cast<QLineEdit *>(form->field(QStringLiteral("name")));
    name->setText(QStringLiteral("Golf Motors"));
    form->save();
    EXPECT_TRUE(waitForMessage(QStringLiteral("Error: Exception: Not signed in")));
    EXPECT_EQ(appRouter->location(), "/clients/add");
    EXPECT_EQ(name->text(), "Golf Motors");
    // The form has left its saving state, although the save ended in an error.
    EXPECT_FALSE(form->isSaving());
}

TEST_F(ClientScreensStackTest, EditOfAClientThatCannotBeReadOffersNoSave)
{
    // A fresh random id that matches no stored client, written without braces as it appears in a
    // path.
    open(QStringLiteral("/clients/") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("/edit"));
    auto *form = shown<AddClientScreen>();
    ASSERT_NE(form, nullptr);
    auto *notFound = form->findChild<QLabel *>(QStringLiteral("clientNotFound"));
    EXPECT_TRUE(notFound->isVisible());
    EXPECT_EQ(notFound->text(), "Client not found");
    EXPECT_FALSE(form->findChild<QPushButton *>(QStringLiteral("saveClient"))->isVisible());
    static_cast<QLineEdit *>(form->field(QStringLiteral("name")))->setText(QStringLiteral("Ghost"));
    // Calls save() directly, past the hidden button: the form itself has to refuse when it has no
    // client to edit.
    form->save();
    QCoreApplication::processEvents();
    EXPECT_TRUE(storedNames().isEmpty());
}

TEST_F(ClientScreensStackTest, PageCallsBooksMeetingsAddsNotesAndStartsAQuote)
{
    // Every field is filled, since the quote at the end is checked against them. The "&" in the
    // name shows whether links and query parameters are escaped.
    const Client echo = runTask(CrmService::addClient(
        QStringLiteral("Echo & Sons"), QStringLiteral("Eve Echo"), QStringLiteral("eve@echo.co.za"),
        QStringLiteral("+27 31 555 0199"), QStringLiteral("4123456789"), QStringLiteral("12 Main Road"),
        QStringLiteral("Cape Town"), QStringLiteral("Western Cape"), QStringLiteral("8001"), QStringLiteral("prospect"),
        {QStringLiteral("VIP"), QStringLiteral("retail")}, QStringLiteral("Prefers mornings.")));
    QList<QUrl> opened;
    // The opener below captures this by reference, so setting it to false later makes each opening
    // fail from then on.
    bool openerWorks = true;
    UrlOpener::setOpener([&](const QUrl &url) {
        opened.append(url);
        return openerWorks;
    });
    open(QStringLiteral("/clients/") + echo.id);
    auto *page = shown<ClientDetailScreen>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->client().has_value());
    pictures(QStringLiteral("client_page"));

    // Beside each other on the full window, one under the other at the narrowest.
    auto *details = page->findChild<QWidget *>(QStringLiteral("clientInfoCard"));
    auto *call = page->findChild<QPushButton *>(QStringLiteral("action:Call"));
    // Both boxes are mapped to the page to share one coordinate system. The button must lie to the
    // right of the details at 1440 and must not at 860.
    for (const int width : {1440, 860}) {
        view->resize(width, 920);
        QCoreApplication::processEvents();
        const QRect detailsBox(details->mapTo(page, QPoint()), details->size());
        const QRect callBox(call->mapTo(page, QPoint()), call->size());
        EXPECT_EQ(callBox.left() > detailsBox.right(), width == 1440) << width;
    }

    QTest::mouseClick(call, Qt::LeftButton);
    // The call is logged asynchronously, so its row is awaited.
    EXPECT_TRUE(QTest::qWaitFor([&] { return interactions(echo.id, "call") == 1; }));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front().toString(), "tel:+27 31 555 0199");

    openerWorks = false;
    page->runAction(QStringLiteral("Email"));
    EXPECT_TRUE(waitForMessage(QStringLiteral("Could not open the email app.")));
    // The "&" has to be sent as %26, or it would end the subject and begin another parameter.
    EXPECT_EQ(opened.last().toEncoded(), "mailto:eve@echo.co.za?subject=Regarding%20Echo%20%26%20Sons");
    // An email that could not be opened is not logged. The message was awaited first, so the
    // action has already got past the opening.
    EXPECT_EQ(interactions(echo.id, "email"), 0);

    // Reminders are due 24 hours ahead, so a meeting a minute short of a day away gets none.
    const QTimeZone zone("Africa/Johannesburg");
    const QDateTime now(QDate(2027, 3, 10), QTime(10, 0), zone);
    Clock::setLocalZone(zone);
    Clock::setNow([now] { return now; });
    NotificationService::reset();
    // Takes each notice and does nothing with it, so no real desktop notice appears.
    NotificationService::setPresenter([](const DesktopNotice &) {});
    // The two cases sit one minute on either side of 1440 minutes. Seen from 10:00 on 10 March,
    // they fall at 09:59 and 10:01 on 11 March.
    const struct {
        int minutesAhead;
        const char *message;
    } meetings[] = {
        {23 * 60 + 59, "Meeting saved. Reminder was not set because the appointment is less than 24 hours away."},
        {24 * 60 + 1, "Meeting saved. Reminder set for 24 hours before the appointment."},
    };
    for (const auto &meeting : meetings) {
        SCOPED_TRACE(meeting.minutesAhead);
        // Stands for the filled-in meeting dialog and is set anew for each round. 1439 minutes
        // become 86340 seconds.
        DialogAnswer::setNextAnswer(QVariantMap{{QStringLiteral("moment"), now.addSecs(meeting.minutesAhead * 60)},
                                                {QStringLiteral("notes"), QStringLiteral("Site visit")}});
        page->runAction(QStringLiteral("Meeting"));
        EXPECT_TRUE(waitForMessage(QString::fromLatin1(meeting.message)));
    }
    // Both meetings are logged, whether or not a reminder was set.
    EXPECT_EQ(interactions(echo.id, "meeting"), 2);
    // The note below is therefore dated with the real day, which is why its check stops at the
    // opening bracket.
    Clock::reset();

    // The blanks around the note must not reach the stored text, which has to end right after
    // "expo".
    DialogAnswer::setNextAnswer(QStringLiteral("  Met at the expo  "));
    page->runAction(QStringLiteral("Note"));
    EXPECT_TRUE(waitForMessage(QStringLiteral("Note saved under client notes.")));
    const std::optional<Client> noted = runTask(CrmService::getById(echo.id));
    ASSERT_TRUE(noted.has_value());
    EXPECT_TRUE(noted->notes->startsWith(QStringLiteral("Prefers mornings.\n\n[")));
    EXPECT_TRUE(noted->notes->endsWith(QStringLiteral("] Met at the expo")));

    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("action:New Quote")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return appRouter->location().startsWith(QStringLiteral("/quotes/create")); }));
    const router::RouteState &state = appRouter->current().state;
    // The whole name arrives, so its "&" did not split the query.
    EXPECT_EQ(state.queryParameter(QStringLiteral("clientName")), "Echo & Sons");
    EXPECT_EQ(state.queryParameter(QStringLiteral("clientEmail")), "eve@echo.co.za");
    EXPECT_EQ(state.queryParameter(QStringLiteral("clientPhone")), "+27 31 555 0199");
    // One line joined from the address, city, province and postal code.
    EXPECT_EQ(state.queryParameter(QStringLiteral("clientAddress")), "12 Main Road, Cape Town, Western Cape, 8001");
}

TEST_F(ClientScreensStackTest, PageOfAMissingClientSaysSoAFailedNoteSaysWhyAndDeleteLeavesForTheList)
{
    open(QStringLiteral("/clients/") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    auto *missing = shown<ClientDetailScreen>();
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->findChild<QLabel *>(QStringLiteral("clientNotFound"))->isVisible());

    const Client gone = add(QStringLiteral("Foxtrot"), QStringLiteral("inactive"));
    appRouter->go(QStringLiteral("/clients/") + gone.id);
    auto *page = shown<ClientDetailScreen>();
    ASSERT_NE(page, nullptr);
    // A page can finish loading without a client, as the missing one above did, so the record
    // itself is awaited.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->client().has_value(); }));

    // Removed behind the page: the note cannot land, and says why.
    const Client other = add(QStringLiteral("Hotel"), QStringLiteral("active"));
    appRouter->go(QStringLiteral("/clients/") + other.id);
    auto *stale = shown<ClientDetailScreen>();
    ASSERT_NE(stale, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stale->client().has_value(); }));
    // Deleted through the service while the page still holds the client it loaded earlier.
    runTask(CrmService::deleteClient(other.id));
    DialogAnswer::setNextAnswer(QStringLiteral("Called back"));
    stale->runAction(QStringLiteral("Note"));
    EXPECT_TRUE(waitForMessage(QStringLiteral("Error: Exception: Client not found")));

    appRouter->go(QStringLiteral("/clients/") + gone.id);
    // Fetched again, because the earlier pointer belongs to a page the router has since left.
    page = shown<ClientDetailScreen>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->client().has_value(); }));
    // Confirms the deletion the next click asks about.
    DialogAnswer::setNextAnswer(true);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("deleteClient")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return appRouter->location() == "/clients"; }));
    EXPECT_FALSE(runTask(CrmService::getById(gone.id)).has_value());
}

} // namespace
} // namespace kestrel
