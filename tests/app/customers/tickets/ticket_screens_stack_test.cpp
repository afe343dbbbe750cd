// The ticket list, form and page against the shared stack: what the owner does on each screen is
// checked in the stored rows.
#include "app/customers/clients/crm_service.h"
#include "app/customers/deals/deals_service.h"
#include "app/customers/projects/projects_service.h"
#include "app/customers/tickets/add_ticket_screen.h"
#include "app/customers/tickets/ticket_detail_screen.h"
#include "app/customers/tickets/ticket_parts.h"
#include "app/customers/tickets/tickets_screen.h"
#include "app/customers/tickets/tickets_service.h"
#include "app/shell/client_autocomplete_field.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_list_card.h"
#include "app/ui/kt_status_badge.h"
#include "backend/server/db/pg_pool.h"
#include "tests/app/customers/work/work_screens_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUuid>

#include <algorithm>

namespace kestrel::test {
namespace {

// These tests drive the real screens through a router and a visible window, then read the outcome
// back through the services or plain SQL. The router, the view and the signed-in owner are shared
// with the base class, and openTickets replaces the first two. Each test starts by choosing a
// location, fetches the screen shown there and works on its widgets by object name. After each
// navigation the screen must be fetched again, because the earlier pointer belongs to a page that
// has been left.
class TicketScreensTest : public WorkScreensTest {
protected:
    // The customer routes with stand-ins for the forms a ticket page opens elsewhere.
    void openTickets(const QString &location)
    {
        // The window starts directly on the wanted location, so a test needs no clicks to get
        // there. Tickets a screen should show on its first read must therefore be stored before
        // this call.
        router::Router::Options options;
        options.routes = customersRoutes();
        for (const char *path : {"/quotes/create", "/invoices/create", "/deals/:id/edit"})
            options.routes.push_back(placeholderRoute(QString::fromLatin1(path), QStringLiteral("Editor")));
        options.initialLocation = location;
        // The old view was built on the old router, and the assignment below destroys that router.
        // Dropping the view first keeps it from outliving the object it refers to.
        view.reset();
        appRouter = std::make_unique<router::Router>(std::move(options));
        view = std::make_unique<RouterView>(*appRouter);
        view->resize(1440, 920);
        view->show();
    }
    // Adds through the service, as the form does, so the returned ticket carries the id, number
    // and status given on storing. Only a client name can be passed: the client id stays unset, so
    // such a ticket names a client without being linked to one.
    static Ticket stored(const QString &subject, const QString &priority,
                         std::optional<QString> clientName = std::nullopt,
                         std::optional<QString> description = std::nullopt)
    {
        NewTicket ticket{.clientName = std::move(clientName),
                         .description = std::move(description),
                         .priority = priority,
                         .subject = subject};
        return runTask(TicketsService::add(std::move(ticket)));
    }
    // Looks the company up by the owner's user id and returns its id as text, ready to be passed
    // on as a query parameter.
    QByteArray companyId() const
    {
        return query("SELECT id FROM public.companies WHERE user_id = $1", {owner.id.toUtf8()});
    }
    // Counts notices by their wording, for the whole company and not per ticket. Callers take a
    // count before the action and compare with it afterwards, so notices from earlier steps do not
    // disturb the result.
    int statusNotices() const
    {
        return query("SELECT count(*) FROM public.companion_notifications WHERE company_id = $1 AND body LIKE '%is now%'",
                     {companyId()})
            .toInt();
    }
    // Gives the visible cards in the order the widget tree holds them, which the list test takes
    // as the order on screen. A card that exists but is hidden does not count. The cards belong to
    // the screen, so tests call this again after a change and do not keep an old list.
    QList<KtListCard *> rows(TicketsScreen *screen)
    {
        QCoreApplication::processEvents(); // rows added to a shown list appear once the loop runs
        QList<KtListCard *> found;
        for (KtListCard *card : screen->findChildren<KtListCard *>(QStringLiteral("ticketRow"))) {
            if (card->isVisible())
                found.append(card);
        }
        return found;
    }
    // A missing label and a hidden one both give an empty string. A check against "" therefore
    // says that nothing is shown, not which of the two is the case.
    static QString textOf(QWidget *parent, const char *name)
    {
        QCoreApplication::processEvents(); // widgets added to a shown page appear once the loop runs
        auto *label = parent->findChild<QLabel *>(QString::fromLatin1(name));
        return label && label->isVisible() ? label->text() : QString();
    }
};

// The list shrinks step by step: three tickets, two after the keyboard delete, one after the menu
// delete. Each step relies on the order left by the one before, and the last ticket serves the
// edit and open checks.
TEST_F(TicketScreensTest, ListShowsEachTicketAndOpensEditsAndDeletesFromMenuAndKeyboard)
{
    openTickets(QStringLiteral("/support"));
    auto *screen = shown<TicketsScreen>();
    ASSERT_NE(screen, nullptr);
    // Checked before any ticket is stored, while the list still has nothing to show.
    EXPECT_TRUE(screen->findChild<QWidget *>(QStringLiteral("ticketsEmpty"))->isVisible());
    pictures(QStringLiteral("tickets_empty"));

    // These are stored behind the open screen, which learns of them only on a reload. They take
    // TK-0001 to TK-0003 in this order, so a list with the newest first shows them reversed.
    const Ticket geyser = stored(QStringLiteral("Geyser leaking"), QStringLiteral("urgent"), QStringLiteral("Acme Traders"));
    const Ticket login = stored(QStringLiteral("Cannot log in"), QStringLiteral("low"));
    runTask(TicketsService::updateStatus(login.id, QStringLiteral("in_progress")));
    const Ticket invoice = stored(QStringLiteral("Invoice total looks wrong"), QStringLiteral("high"),
                                  QStringLiteral("Mrs Dlamini"));
    // 23:30 UTC on the 4th is 01:30 on the 5th at two hours ahead of UTC, so a row that printed
    // the UTC date would be caught. The early date also keeps this ticket last in the list.
    query("UPDATE public.tickets SET created_at = '2025-03-04 23:30:00+00' WHERE id = $1", {geyser.id.toUtf8()});

    // F5 reloads the list.
    view->activateWindow();
    // A widget holds the keyboard focus only while its window is the active one, so the wait comes
    // before setFocus and the key press.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    screen->setFocus();
    QTest::keyClick(screen, Qt::Key_F5);
    // The reload answers later, so the rows are counted again on each poll. The test stops here if
    // they never reach three, because the lines below index into the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(screen).size() == 3; }));
    QList<KtListCard *> shownRows = rows(screen);
    EXPECT_EQ(shownRows.at(0)->property("ticketId").toString(), invoice.id) << "newest first";
    EXPECT_EQ(shownRows.at(2)->property("ticketId").toString(), geyser.id);
    // The backend stamps new rows with the real time, not the test's clock.
    const QString today = TicketParts::localDate(QDateTime::currentDateTimeUtc());
    // A subtitle that ends in a space is only the beginning: today's date is added before
    // comparing. The third one is complete, since its creation date was set by hand.
    struct Row {
        const char *subtitle;
        const char *badge;
    } want[] = {
        {"TK-0003 \u00b7 Mrs Dlamini \u00b7 ", "OPEN"},
        {"TK-0002 \u00b7 No client \u00b7 ", "IN PROGRESS"},
        {"TK-0001 \u00b7 Acme Traders \u00b7 Mar 5, 2025", "OPEN"}, // stored 23:30 UTC on the 4th
    };
    for (int at = 0; at < 3; ++at) {
        SCOPED_TRACE(at);
        // The subtitle is not looked up by object name. All label texts of the row are gathered,
        // one of them must equal the full subtitle, and a failure prints the whole set.
        const QStringList texts = [&] {
            QStringList all;
            for (QLabel *label : shownRows.at(at)->findChildren<QLabel *>())
                all.append(label->text());
            return all;
        }();
        const QString subtitle = QString::fromUtf8(want[at].subtitle);
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString &text) {
            return text == (subtitle.endsWith(QStringLiteral(" ")) ? subtitle + today : subtitle);
        })) << texts.join(QStringLiteral(" | ")).toStdString();
        // The badge shows the status and not the priority: the urgent ticket still expects OPEN.
        // The stored in_progress appears as IN PROGRESS.
        EXPECT_EQ(shownRows.at(at)->findChild<KtStatusBadge *>()->label(), want[at].badge);
    }
    pictures(QStringLiteral("tickets_list"));

    // Delete on the focused row, cancelled: nothing goes.
    shownRows.front()->setFocus();
    // The answer has to be set before the key press, because the press itself leads to the
    // question.
    DialogAnswer::setNextAnswer(false);
    QTest::keyClick(shownRows.front(), Qt::Key_Delete);
    QCoreApplication::processEvents();
    // Asks the backend and not the list, so a delete that was sent in spite of the cancel would
    // show up here.
    EXPECT_EQ(runTask(TicketsService::getAll()).size(), 3);

    // Delete, confirmed: gone from the backend and the list.
    DialogAnswer::setNextAnswer(true);
    QTest::keyClick(shownRows.front(), Qt::Key_Delete);
    // The first row was the newest ticket, the invoice, so that is the id looked up next. From
    // here on rows() is called afresh, as shownRows still lists the deleted row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(screen).size() == 2; }));
    EXPECT_FALSE(runTask(TicketsService::getById(invoice.id)).has_value());

    // Right-click, Delete…, confirmed.
    DialogAnswer::setNextAnswer(true);
    // The first row is now the login ticket. Removing it leaves only the geyser ticket, which the
    // check on the remaining id confirms.
    rightClickChoose(rows(screen).front(), QStringLiteral("Delete\u2026"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(screen).size() == 1; }));
    EXPECT_EQ(runTask(TicketsService::getAll()).front().id, geyser.id);

    // The menu button shows while the row holds the focus; Edit opens the form.
    KtListCard *last = rows(screen).front();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // The button is looked for only after the focus has moved to the row and the pending events
    // have run.
    last->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(last->findChild<QPushButton *>(QStringLiteral("rowMenuButton"))->isVisible());
    rightClickChoose(last, QStringLiteral("Edit"));
    // The path carries the ticket's id, not its TK number.
    EXPECT_TRUE(waitForLocation(QStringLiteral("/support/") + geyser.id + QStringLiteral("/edit")));

    // Enter on a row opens the ticket.
    appRouter->go(QStringLiteral("/support"));
    screen = shown<TicketsScreen>();
    ASSERT_NE(screen, nullptr);
    // The newly opened list reads its tickets again, so the row has to be awaited before it can
    // take the focus.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(screen).size() == 1; }));
    rows(screen).front()->setFocus();
    QTest::keyClick(rows(screen).front(), Qt::Key_Return);
    EXPECT_TRUE(waitForLocation(QStringLiteral("/support/") + geyser.id));
    ASSERT_NE(shown<TicketDetailScreen>(), nullptr); // its read ends before the test does
}

// One form is taken from refused saves through linking and unlinking a client to a stored ticket,
// and a second form is then abandoned. The link is checked twice: on the form while typing, and in
// the stored ticket at the end.
TEST_F(TicketScreensTest, NewTicketNeedsASubjectAndKeepsAPickedClientOnlyWhileItsNameStands)
{
    // Stored before the form opens, so that the client is there when the form's field loads its
    // suggestions. Apart from the name and the active status, the arguments are empty.
    const Client acme = runTask(CrmService::addClient(QStringLiteral("Acme Traders"), std::nullopt, QString(), QString(),
                                                      std::nullopt, QString(), std::nullopt, std::nullopt,
                                                      std::nullopt, QStringLiteral("active"), {}, std::nullopt));
    openTickets(QStringLiteral("/support/add"));
    auto *form = shown<AddTicketScreen>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->title(), "New Ticket");
    // field() is asked by name and the result is cast without a check at run time, so the name
    // must belong to a widget of exactly this kind.
    auto *subject = static_cast<QLineEdit *>(form->field(QStringLiteral("subject")));
    auto *save = form->findChild<QPushButton *>(QStringLiteral("saveTicket"));
    EXPECT_EQ(save->text().trimmed(), "Create Ticket");
    EXPECT_EQ(static_cast<QComboBox *>(form->field(QStringLiteral("priority")))->currentText(), "Medium");
    // Three spaces are refused just like an empty subject, so the form judges the text without its
    // outer blanks. Both rounds leave the form open with its error showing.
    for (const char *blank : {"", "   "}) {
        SCOPED_TRACE(blank);
        subject->setText(QString::fromLatin1(blank));
        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_TRUE(form->subjectError()->isVisible());
        EXPECT_EQ(form->subjectError()->text(), "Required");
    }

    // Esc first closes the suggestions, staying on the form. Picked from the suggestions: linked. A
    // changed name is typed by hand: unlinked, until picked again.
    ClientAutocompleteField *field = form->clientField();
    // The field loads its clients after the form has opened. Typing starts only when that is done,
    // so a missing suggestion cannot be put down to a list still on its way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !field->isLoading(); }, 10000));
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    field->lineEdit()->setFocus();
    // Lower-case "acm" has to find "Acme Traders", so matching ignores case.
    QTest::keyClicks(field->lineEdit(), QStringLiteral("acm"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->shownSuggestions().size() == 1; }, 5000));
    pictures(QStringLiteral("ticket_form_suggestions"));
    QTest::keyClick(field->lineEdit(), Qt::Key_Escape);
    EXPECT_TRUE(field->shownSuggestions().isEmpty());
    EXPECT_EQ(appRouter->location(), "/support/add");
    // One more letter makes the text "acme" and brings the closed suggestions back: Esc closes
    // them for the moment, not for good.
    QTest::keyClicks(field->lineEdit(), QStringLiteral("e"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->shownSuggestions().size() == 1; }, 5000));
    QTest::keyClick(field->lineEdit(), Qt::Key_Down);
    QTest::keyClick(field->lineEdit(), Qt::Key_Return); // picks; the form is not sent
    EXPECT_EQ(field->lineEdit()->text(), "Acme Traders");
    EXPECT_EQ(form->clientId(), acme.id);
    EXPECT_EQ(appRouter->location(), "/support/add");
    // The text becomes "Acme Traders Ltd", which is no longer the picked name. Keeping the id here
    // would store a ticket linked to one client and naming another.
    QTest::keyClicks(field->lineEdit(), QStringLiteral(" Ltd"));
    EXPECT_EQ(form->clientId(), std::nullopt);
    field->lineEdit()->clear();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("acme"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->shownSuggestions().size() == 1; }, 5000));
    field->pick(0);
    EXPECT_EQ(form->clientId(), acme.id);
    // Nothing is stored up to this point: neither the two refused saves nor the Return in the
    // client field sent the form.
    EXPECT_TRUE(runTask(TicketsService::getAll()).isEmpty());

    // The outer blanks are there to be trimmed: the stored subject is compared with the bare text
    // below.
    subject->setText(QStringLiteral("  Geyser leaking  "));
    // The third entry is the one stored as "high". It differs from the preset Medium, so a form
    // that ignored the choice would fail the check below.
    static_cast<QComboBox *>(form->field(QStringLiteral("priority")))->setCurrentIndex(2);
    QTest::keyClick(subject, Qt::Key_Return);
    EXPECT_TRUE(waitForMessage(QStringLiteral("Ticket created")));
    EXPECT_TRUE(waitForLocation(QStringLiteral("/support")));
    const QList<Ticket> all = runTask(TicketsService::getAll());
    // Stops the test when the count is wrong, since front() on an empty list is undefined.
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.front().subject, "Geyser leaking");
    EXPECT_EQ(all.front().ticketNumber, "TK-0001");
    EXPECT_EQ(all.front().status, "open");
    EXPECT_EQ(all.front().priority, "high");
    EXPECT_EQ(all.front().clientId, acme.id);
    EXPECT_EQ(all.front().clientName, "Acme Traders");
    // Asks the row itself, where NULL and an empty text differ: a description left untouched is
    // stored as NULL. PostgreSQL writes true as "t".
    EXPECT_EQ(query("SELECT description IS NULL FROM public.tickets WHERE id = $1", {all.front().id.toUtf8()}), "t");

    // Esc in a one-line field goes back without saving.
    appRouter->go(QStringLiteral("/support/add"));
    form = shown<AddTicketScreen>();
    ASSERT_NE(form, nullptr);
    subject = static_cast<QLineEdit *>(form->field(QStringLiteral("subject")));
    subject->setText(QStringLiteral("Never sent"));
    // No suggestions are open this time and the focus is in the subject, so a single Esc leaves
    // the form.
    QTest::keyClick(subject, Qt::Key_Escape);
    EXPECT_TRUE(waitForLocation(QStringLiteral("/support")));
    EXPECT_EQ(runTask(TicketsService::getAll()).size(), 1);
}

// The form is loaded while the ticket is open, the status then changes behind it, and the save
// follows. A form that wrote back all it had loaded would reopen the ticket.
TEST_F(TicketScreensTest, EditLeavesAStatusSetMeanwhileWithoutNoticeClearsEmptiedFieldsAndRefusesAMissingTicket)
{
    const Client acme = runTask(CrmService::addClient(QStringLiteral("Acme Traders"), std::nullopt, QString(), QString(),
                                                      std::nullopt, QString(), std::nullopt, std::nullopt,
                                                      std::nullopt, QStringLiteral("active"), {}, std::nullopt));
    // Filled in by hand because stored() cannot set a client id, and this test needs a linked
    // client that can be unlinked.
    NewTicket fresh{.clientId = acme.id,
                    .clientName = QStringLiteral("Acme Traders"),
                    .description = QStringLiteral("Drips from the valve"),
                    .priority = QStringLiteral("urgent"),
                    .subject = QStringLiteral("Geyser leaking")};
    const Ticket ticket = runTask(TicketsService::add(std::move(fresh)));

    openTickets(QStringLiteral("/support/") + ticket.id + QStringLiteral("/edit"));
    auto *form = shown<AddTicketScreen>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->title(), "Edit Ticket");
    EXPECT_EQ(form->findChild<QPushButton *>(QStringLiteral("saveTicket"))->text().trimmed(), "Update Ticket");
    auto *subject = static_cast<QLineEdit *>(form->field(QStringLiteral("subject")));
    EXPECT_EQ(subject->text(), "Geyser leaking");
    EXPECT_EQ(static_cast<QPlainTextEdit *>(form->field(QStringLiteral("description")))->toPlainText(),
              "Drips from the valve");
    EXPECT_EQ(static_cast<QComboBox *>(form->field(QStringLiteral("priority")))->currentText(), "Urgent");
    EXPECT_EQ(form->clientId(), acme.id);
    pictures(QStringLiteral("ticket_form_edit"));

    // Resolved on another screen while the form is open.
    runTask(TicketsService::updateStatus(ticket.id, QStringLiteral("resolved")));
    // Counted after the change to resolved, so the notice from that change is already included and
    // only one caused by the edit could raise the number.
    const int noticesBefore = statusNotices();

    subject->setText(QStringLiteral("Geyser replaced"));
    // Blanks alone count as an emptied description, as the check on the stored ticket shows.
    static_cast<QPlainTextEdit *>(form->field(QStringLiteral("description")))->setPlainText(QStringLiteral("   "));
    auto *client = static_cast<QLineEdit *>(form->field(QStringLiteral("client")));
    client->setFocus();
    client->selectAll();
    // QLineEdit emits textEdited for typing but not for setText, so the name is selected and
    // erased with a key, as a user would do it. With the name gone, the link goes too.
    QTest::keyClick(client, Qt::Key_Backspace);
    EXPECT_EQ(form->clientId(), std::nullopt);
    form->save();
    EXPECT_TRUE(waitForMessage(QStringLiteral("Ticket updated")));
    EXPECT_TRUE(waitForLocation(QStringLiteral("/support")));
    // The result is dereferenced unchecked: the ticket was stored above and nothing in this test
    // deletes it.
    const Ticket after = *runTask(TicketsService::getById(ticket.id));
    EXPECT_EQ(after.subject, "Geyser replaced");
    EXPECT_EQ(after.status, "resolved") << "the form never writes the status";
    EXPECT_EQ(after.priority, "urgent");
    EXPECT_EQ(after.clientId, std::nullopt);
    // value_or lets NULL and an empty text both pass, as either one means that the field was
    // cleared.
    EXPECT_TRUE(after.clientName.value_or(QString()).isEmpty());
    EXPECT_TRUE(after.description.value_or(QString()).isEmpty());
    EXPECT_EQ(statusNotices(), noticesBefore) << "an edit tells employees nothing";

    // An id with no ticket behind it: the error, then the list; nothing is stored in its place.
    appRouter->go(QStringLiteral("/support/") + QUuid::createUuid().toString(QUuid::WithoutBraces)
                  + QStringLiteral("/edit"));
    // The id is well formed but new, so the refusal comes from finding no ticket and not from a
    // malformed id.
    EXPECT_TRUE(waitForMessage(QStringLiteral("Error: Exception: Ticket not found")));
    EXPECT_TRUE(waitForLocation(QStringLiteral("/support")));
    EXPECT_EQ(runTask(TicketsService::getAll()).size(), 1);
}

// Most steps lead away from the page, so it is opened and fetched again before the next one. The
// same ticket serves throughout: first its status, then the document forms, then both conversions,
// and last its deletion while the page is still open.
TEST_F(TicketScreensTest, PageSetsStatusWithOneNoticeOpensDocumentsAndConvertsWithAFlagPerConversion)
{
    // The client's name contains spaces and an ampersand, which must both be escaped in an
    // address. The document form checks below depend on that.
    const Ticket ticket = stored(QStringLiteral("Geyser leaking"), QStringLiteral("urgent"),
                                 QStringLiteral("Smith & Sons"), QStringLiteral("Drips from the valve"));
    // Set before the page opens, so its first read already has this time. 12:30 UTC is shown as
    // 14:30, two hours ahead.
    query("UPDATE public.tickets SET created_at = '2025-03-05 12:30:00+00' WHERE id = $1", {ticket.id.toUtf8()});
    openTickets(QStringLiteral("/support/") + ticket.id);
    auto *page = shown<TicketDetailScreen>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "TK-0001");
    EXPECT_EQ(textOf(page, "ticketSubject"), "Geyser leaking");
    EXPECT_EQ(page->findChild<KtStatusBadge *>(QStringLiteral("statusBadge"))->label(), "OPEN");
    EXPECT_EQ(page->findChild<KtStatusBadge *>(QStringLiteral("priorityBadge"))->label(), "URGENT");
    EXPECT_EQ(textOf(page, "detail_Client"), "Smith & Sons");
    EXPECT_EQ(textOf(page, "detail_Created"), "Mar 5, 2025 14:30");
    EXPECT_EQ(textOf(page, "ticketDescription"), "Drips from the valve");
    // Checked for null before it is used, because a ticket without a description has no such
    // widget.
    QWidget *divider = page->findChild<QWidget *>(QStringLiteral("descriptionDivider"));
    ASSERT_NE(divider, nullptr);
    EXPECT_TRUE(divider->isVisible());
    pictures(QStringLiteral("ticket_detail"));

    // A chip sets the status; the same chip again writes it but tells nobody.
    const int noticesBefore = statusNotices();
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("chip_resolved")), Qt::LeftButton);
    // The chip is looked up on each poll and not kept, so it is still found if the page rebuilds
    // its chips. Both the page's ticket and the chip's look must have followed before the stored
    // row is read.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto *chip = page->findChild<QPushButton *>(QStringLiteral("chip_resolved"));
        return page->ticket()->status == QLatin1String("resolved") && chip && chip->property("selected").toBool();
    }));
    EXPECT_EQ(runTask(TicketsService::getById(ticket.id))->status, "resolved");
    EXPECT_EQ(statusNotices(), noticesBefore + 1);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("chip_resolved")), Qt::LeftButton);
    // A repeated status changes nothing on the page that could be waited for. The fixed pause
    // gives an unwanted notice time to arrive before counting.
    QTest::qWait(300);
    EXPECT_EQ(statusNotices(), noticesBefore + 1);

    // The document forms open with the client's name, encoded.
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("createQuote")), Qt::LeftButton);
    // A space becomes %20 and the ampersand %26. Left as it is, the ampersand would end the value,
    // and the form would receive only "Smith ".
    EXPECT_TRUE(waitForLocation(QStringLiteral("/quotes/create?clientName=Smith%20%26%20Sons")));
    appRouter->go(QStringLiteral("/support/") + ticket.id);
    page = shown<TicketDetailScreen>();
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("createInvoice")), Qt::LeftButton);
    EXPECT_TRUE(waitForLocation(QStringLiteral("/invoices/create?clientName=Smith%20%26%20Sons")));
    appRouter->go(QStringLiteral("/support/") + ticket.id);
    page = shown<TicketDetailScreen>();
    ASSERT_NE(page, nullptr);

    // The deal's answer held back: a new deal must share a lock on its company's row, held here
    // until the checks are done. Only the deal's own button waits, and a second press makes no
    // second deal.
    backend::PgPool pool(StackEnv::get().superuserConninfo(), 1);
    {
        // A transaction and its locks belong to one session, so BEGIN, the lock and COMMIT all go
        // through this connection. The inner block hands it back to the pool at its end.
        backend::PooledConnection hold = pool.acquire();
        hold->exec("BEGIN");
        // The server process id of this session, needed later to find out who is waiting for it.
        const QByteArray holder = hold->exec("SELECT pg_backend_pid()").value(0, 0);
        // FOR UPDATE conflicts with every other row lock in PostgreSQL, even the weakest shared
        // one, so an insert that needs this row waits until COMMIT.
        hold->exec("SELECT id FROM public.companies WHERE id = $1 FOR UPDATE", {backend::PgParam(companyId())});
        KTButton *toDeal = page->convertButton(TicketDetailScreen::Target::Deal);
        KTButton *toProject = page->convertButton(TicketDetailScreen::Target::Project);
        QTest::mouseClick(toDeal, Qt::LeftButton);
        // Checked right after the click with no wait in between: the page must mark the conversion
        // at once and not when the answer arrives.
        EXPECT_TRUE(page->isConverting(TicketDetailScreen::Target::Deal));
        EXPECT_EQ(toDeal->label(), "Converting\u2026");
        EXPECT_FALSE(toDeal->isEnabled());
        EXPECT_EQ(toProject->label(), "Convert to Project");
        EXPECT_TRUE(toProject->isEnabled());
        QTest::qWait(300);
        pictures(QStringLiteral("ticket_detail_converting"));
        EXPECT_EQ(toDeal->label(), "Converting\u2026") << "still waiting for the held answer";
        // The click meets a disabled button. The direct call below goes past the button, so the
        // page itself must refuse a second conversion while one is running.
        QTest::mouseClick(toDeal, Qt::LeftButton);
        page->convert(TicketDetailScreen::Target::Deal);
        // Everything queued behind the held row, directly or behind another waiter. On a busy
        // machine the first insert may take a while to reach the lock; a second one must never come.
        const auto waiters = [&] {
            // pg_blocking_pids names the sessions that block a given one. The recursion also finds
            // a session queued behind another waiter, and UNION drops repeated ids, so it ends
            // even if waits form a circle. The query runs outside the holding connection.
            return query("WITH RECURSIVE waiting(pid) AS ("
                         " SELECT pid FROM pg_stat_activity WHERE $1::int = ANY(pg_blocking_pids(pid))"
                         " UNION SELECT a.pid FROM pg_stat_activity a JOIN waiting w ON w.pid = ANY(pg_blocking_pids(a.pid)))"
                         " SELECT count(*) FROM waiting",
                         {holder});
        };
        // First at least one waiter must appear, then a short pause gives a second one the chance
        // to show. Counting exactly one without the first wait could run before the insert has
        // reached the lock.
        EXPECT_TRUE(QTest::qWaitFor([&] { return waiters() != "0"; }, 10000));
        QTest::qWait(300);
        EXPECT_EQ(waiters(), "1") << "one insert waits behind the lock";
        // Releases the row so the deal can be stored. Waiting for the message before this point
        // could only time out.
        hold->exec("COMMIT");
    }
    EXPECT_TRUE(waitForMessage(QStringLiteral("Deal created")));
    // The new deal's id is not known yet, so only the start of the path is awaited. The full path
    // is compared once the deal has been read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return appRouter->location().startsWith(QStringLiteral("/deals/")); }));
    const QList<Deal> deals = runTask(DealsService::getAll());
    // One deal after a click, a click on the disabled button and a direct call: the last two added
    // nothing.
    ASSERT_EQ(deals.size(), 1);
    EXPECT_EQ(appRouter->location(), QStringLiteral("/deals/") + deals.front().id + QStringLiteral("/edit"));
    EXPECT_EQ(deals.front().sourceTicketId, ticket.id);
    EXPECT_EQ(deals.front().title, "Geyser leaking");

    appRouter->go(QStringLiteral("/support/") + ticket.id);
    page = shown<TicketDetailScreen>();
    ASSERT_NE(page, nullptr);
    // The ticket has already become a deal, and that does not stop it from becoming a project as
    // well. This conversion leads to the project's page, while the deal's leads to its edit form.
    QTest::mouseClick(page->convertButton(TicketDetailScreen::Target::Project), Qt::LeftButton);
    EXPECT_TRUE(waitForMessage(QStringLiteral("Project created")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return appRouter->location().startsWith(QStringLiteral("/projects/")); }));
    const QList<Project> projects = runTask(ProjectsService::getAll());
    ASSERT_EQ(projects.size(), 1);
    EXPECT_EQ(appRouter->location(), QStringLiteral("/projects/") + projects.front().id);
    EXPECT_EQ(projects.front().sourceTicketId, ticket.id);

    // Deleted behind the page's back: the conversion fails with the reason, and both buttons work again.
    appRouter->go(QStringLiteral("/support/") + ticket.id);
    page = shown<TicketDetailScreen>();
    ASSERT_NE(page, nullptr);
    // Deleted through the service after the page has loaded, so the page still shows the ticket
    // and offers its buttons.
    runTask(TicketsService::delete_(ticket.id));
    QTest::mouseClick(page->convertButton(TicketDetailScreen::Target::Project), Qt::LeftButton);
    EXPECT_TRUE(waitForMessage(QStringLiteral("Error: Exception: Ticket not found")));
    EXPECT_TRUE(page->convertButton(TicketDetailScreen::Target::Project)->isEnabled());
    EXPECT_TRUE(page->convertButton(TicketDetailScreen::Target::Deal)->isEnabled());
    // The one project is from the earlier conversion; the failed attempt left none behind.
    EXPECT_EQ(runTask(ProjectsService::getAll()).size(), 1);

    // Refresh finds nothing now.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    page->setFocus();
    QTest::keyClick(page, Qt::Key_F5);
    // The failed conversion did not reload the page, so F5 is what makes it drop its copy of the
    // ticket.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->ticket().has_value(); }));
    EXPECT_TRUE(page->findChild<QLabel *>(QStringLiteral("ticketNotFound"))->isVisible());
    pictures(QStringLiteral("ticket_not_found"));
}

// The counterpart to the full page above: details the ticket lacks are left out, and no empty
// client name is passed on.
TEST_F(TicketScreensTest, PageOfATicketWithoutClientOrDescriptionOpensFormsWithoutQuery)
{
    const Ticket ticket = stored(QStringLiteral("Printer jams"), QStringLiteral("low"));
    openTickets(QStringLiteral("/support/") + ticket.id);
    auto *page = shown<TicketDetailScreen>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(textOf(page, "detail_Client"), "");
    // The divider is not created at all, which is stricter than being hidden.
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("descriptionDivider")), nullptr);
    EXPECT_EQ(page->findChild<KtStatusBadge *>(QStringLiteral("priorityBadge"))->label(), "LOW");
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("createQuote")), Qt::LeftButton);
    // The whole location is compared, so even a bare "?clientName=" would fail.
    EXPECT_TRUE(waitForLocation(QStringLiteral("/quotes/create")));
}

} // namespace
} // namespace kestrel::test
