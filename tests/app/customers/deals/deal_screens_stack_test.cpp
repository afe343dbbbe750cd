// The deal pipeline and the deal form against the shared stack: what the owner does on a card or in
// the form is checked in the stored rows.
#include "app/customers/clients/crm_service.h"
#include "app/customers/deals/add_deal_screen.h"
#include "app/customers/deals/deal_card_delegate.h"
#include "app/customers/deals/deal_card_model.h"
#include "app/customers/deals/deals_screen.h"
#include "app/customers/deals/deals_service.h"
#include "app/shell/client_autocomplete_field.h"
#include "app/ui/kt_button.h"
#include "tests/app/customers/work/work_screens_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QUuid>

namespace kestrel::test {
namespace {

using Part = DealCardDelegate::Part;

// Conversions wait here until the test lets them through.
DialogAnswer *g_gate = nullptr;

// Stands in for the screen's conversion so that a test can look at the pipeline while one is still
// running. Without a gate it goes straight to the real backend; with one it waits until the test,
// or TearDown, gives an answer. The cases act on the widgets as a user would, wait for the effect
// and then read the stored rows. Saving and reloading finish later than the click that starts
// them, so most steps wait for a row, a heading, a message or a location before the next one.
QCoro::Task<QString> heldConvert(QString dealId, DealsScreen::Conversion kind)
{
    if (g_gate)
        co_await g_gate->wait();
    // Kept as a local so that the callable lives in this coroutine's frame for as long as the
    // awaited conversion runs.
    const DealsScreen::Operations backend = DealsScreen::backend();
    co_return co_await backend.convert(dealId, kind);
}

// Adds to the shared screen fixture the gate for conversions and the helpers that find, click and
// reread a deal's card.
class DealScreensTest : public WorkScreensTest {
protected:
    // The order matters. A conversion still waiting is let go first and gets a turn of the event
    // loop, then the base class takes its part down, and only then is the gate destroyed that the
    // conversion was waiting on.
    void TearDown() override
    {
        if (g_gate)
            g_gate->give(QVariant());
        QCoreApplication::processEvents();
        WorkScreensTest::TearDown();
        gate.reset();
        g_gate = nullptr;
    }

    // Saves through the service and returns the stored deal with its id. The client is given by
    // name only, so these deals have no client link.
    static Deal stored(const QString &title, const QString &stage, double value, int probability = 10,
                       std::optional<QString> notes = std::nullopt)
    {
        NewDeal deal;
        deal.clientName = QStringLiteral("Acme Traders");
        deal.title = title;
        deal.value = value;
        deal.stage = stage;
        deal.probability = probability;
        deal.notes = notes;
        return runTask(DealsService::add(deal));
    }
    // A deal that is gone comes back as a default Deal, so comparing ids tells whether it still
    // exists.
    static Deal reread(const Deal &deal) { return runTask(DealsService::getById(deal.id)).value_or(Deal{}); }

    // The pipeline at a route whose conversions wait for the gate.
    void openHeld()
    {
        // The gate is set before the screen exists, so no conversion can start without it.
        gate = std::make_unique<DialogAnswer>();
        g_gate = gate.get();
        router::Router::Options options;
        options.routes = customersRoutes();
        // Only the conversion is replaced; loading, moving and deleting still use the real
        // backend.
        options.routes.push_back(router::Route::path(QStringLiteral("/held"), [](const router::RouteState &) {
            DealsScreen::Operations operations = DealsScreen::backend();
            operations.convert = heldConvert;
            return new DealsScreen(std::move(operations), nullptr);
        }));
        // A conversion ends at an editor. A placeholder there lets the location be checked without
        // building the real editor.
        for (const char *path : {"/quotes/:id/edit", "/invoices/:id/edit"})
            options.routes.push_back(placeholderRoute(QString::fromLatin1(path), QStringLiteral("Editor")));
        options.initialLocation = QStringLiteral("/held");
        appRouter = std::make_unique<router::Router>(std::move(options));
        // The view works on the router, so the router has to be made first.
        view = std::make_unique<RouterView>(*appRouter);
        view->resize(1440, 920);
        view->show();
    }

    static QListView *column(DealsScreen *screen, DealStage stage) { return screen->list(stage); }
    // Looks the card up by id, so a copy of the deal from before a move still finds its row. The
    // cast relies on each column's list holding a DealCardModel directly.
    static int rowOf(QListView *list, const Deal &deal)
    {
        return static_cast<DealCardModel *>(list->model())->rowOf(deal.id);
    }
    // Gives a point in the list's viewport. The body of the card has no rectangle of its own, so a
    // spot 30 px in from the corner is used; the other parts use the centre of the rectangle that
    // the delegate computes. That rectangle depends on the deal, so its stage should be current.
    static QPoint at(QListView *list, const Deal &deal, Part part)
    {
        const QRect card = list->visualRect(list->model()->index(rowOf(list, deal), 0));
        return part == Part::Card ? card.topLeft() + QPoint(30, 30) : DealCardDelegate::partRect(card, part, deal).center();
    }
    static void click(QListView *list, const Deal &deal, Part part)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at(list, deal, part));
    }
    // Waits for a visible menu of this name among the top-level windows and returns null if none
    // appears in time. Menus that are already hidden are passed over, so an earlier one with the
    // same name is not picked up.
    static QMenu *menuNamed(const QString &name)
    {
        QMenu *menu = nullptr;
        (void)QTest::qWaitFor([&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *candidate = qobject_cast<QMenu *>(top);
                    candidate && candidate->isVisible() && candidate->objectName() == name)
                    menu = candidate;
            }
            return menu != nullptr;
        });
        return menu;
    }
    // Sends the context menu event directly, because a simulated right click from QTest does not
    // produce one. The event needs the point both in the viewport and on the screen.
    static QMenu *rightClick(QListView *list, const Deal &deal)
    {
        const QPoint point = at(list, deal, Part::Card);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, list->viewport()->mapToGlobal(point));
        QApplication::sendEvent(list->viewport(), &event);
        return menuNamed(QStringLiteral("rowMenu"));
    }
    // With enabledOnly, entries that are shown but greyed out are left out, which is how the
    // conversion case tells blocked entries from usable ones.
    static QStringList entries(QMenu *menu, bool enabledOnly = false)
    {
        QStringList texts;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator() && (!enabledOnly || action->isEnabled()))
                texts.append(action->text());
        }
        return texts;
    }
    // Triggers the entry and then closes the menu, which the trigger alone does not do. The menu
    // must not be null. A text that matches no entry is a failure, so a renamed entry cannot pass
    // unnoticed.
    static void choose(QMenu *menu, const QString &text)
    {
        for (QAction *action : menu->actions()) {
            if (action->text() == text) {
                action->trigger();
                menu->close();
                return;
            }
        }
        ADD_FAILURE() << "no entry " << text.toStdString();
    }
    // Polls the stored row, not the screen. The screen may still be reloading when this returns,
    // so steps that need the card in its new column wait for the heading as well.
    bool waitForStage(const Deal &deal, const QString &stage)
    {
        return QTest::qWaitFor([&] { return reread(deal).stage == stage; });
    }

    // Owns what g_gate points to. It stays empty in the cases that do not call openHeld.
    std::unique_ptr<DialogAnswer> gate;
};

TEST_F(DealScreensTest, BoardShowsEveryStageWithCountAndTotalAndMovesCardsByArrowMenuAndKeys)
{
    // Website is stored before Logo, so the newest-first order in negotiation puts Logo at row 0.
    const Deal audit = stored(QStringLiteral("Audit"), QStringLiteral("lead"), 500, 39);
    const Deal website = stored(QStringLiteral("Website"), QStringLiteral("negotiation"), 12000, 70);
    const Deal logo = stored(QStringLiteral("Logo"), QStringLiteral("negotiation"), 3000, 69);
    const Deal fitout = stored(QStringLiteral("Shop fit-out"), QStringLiteral("won"), 1000.5, 40);

    open(QStringLiteral("/deals"));
    auto *screen = shown<DealsScreen>();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isBoard());
    // Totals are sums over the column: negotiation has 12000 + 3000, and empty columns still show
    // a zero amount.
    struct Header {
        DealStage stage;
        const char *title;
        const char *total;
    } headers[] = {
        {DealStage::Lead, "LEAD (1)", "R500.00"},          {DealStage::Qualified, "QUALIFIED (0)", "R0.00"},
        {DealStage::Proposal, "PROPOSAL (0)", "R0.00"},    {DealStage::Negotiation, "NEGOTIATION (2)", "R15,000.00"},
        {DealStage::Won, "WON (1)", "R1,000.50"},         {DealStage::Lost, "LOST (0)", "R0.00"},
    };
    for (const Header &header : headers) {
        SCOPED_TRACE(header.title);
        EXPECT_EQ(screen->headerTitle(header.stage), header.title);
        EXPECT_EQ(screen->headerTotal(header.stage), header.total);
        EXPECT_TRUE(column(screen, header.stage)->isVisible());
    }
    // Newest first within a stage.
    EXPECT_EQ(rowOf(column(screen, DealStage::Negotiation), logo), 0);
    EXPECT_EQ(rowOf(column(screen, DealStage::Negotiation), website), 1);
    pictures(QStringLiteral("deals_board"));
    // Beside the owner shell's side rail a 1440 px window leaves 1210 px: still a board, with
    // narrow cards.
    view->resize(1210, 920);
    // Lets the new size reach the layout before the screen is asked which form it has taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->isBoard());
    view->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(QStringLiteral("deals_board_1210.png")));
    view->resize(1440, 920);
    QCoreApplication::processEvents();

    // At 860 px the columns become sections of one page, each showing all its cards.
    view->resize(860, 700);
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->isBoard());
    QListView *negotiation = column(screen, DealStage::Negotiation);
    EXPECT_TRUE(negotiation->isVisible());
    // Exactly two rows high for two cards, so the section needs no scrolling of its own and the
    // page does all of it.
    EXPECT_EQ(negotiation->height(), 2 * DealCardDelegate::kRowHeight);
    EXPECT_GE(negotiation->viewport()->width(), 700);
    // The keyboard's card is brought into sight on the page.
    auto *page = screen->findChild<QScrollArea *>(QStringLiteral("dealSections"));
    // The page has to start at the top, or the check below would not prove that choosing the card
    // scrolled it.
    ASSERT_EQ(page->verticalScrollBar()->value(), 0);
    QListView *wonSection = column(screen, DealStage::Won);
    // Changes only the list's current card; the page around it has to follow.
    wonSection->setCurrentIndex(wonSection->model()->index(0, 0));
    EXPECT_GT(page->verticalScrollBar()->value(), 0);
    // Maps the card's bottom corner from the list to the page, so the lower edge must be in view
    // and not just the top of the card.
    EXPECT_TRUE(page->viewport()->rect().contains(
        wonSection->viewport()->mapTo(page->viewport(), wonSection->visualRect(wonSection->currentIndex()).bottomLeft())));
    page->verticalScrollBar()->setValue(0);
    view->resize(1440, 920);
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->isBoard());

    // A lead has no back arrow anywhere on its card.
    QListView *lead = column(screen, DealStage::Lead);
    const QRect leadCard = lead->visualRect(lead->model()->index(0, 0));
    // Tries every second pixel in both directions, so a back arrow at any spot on the card would
    // be hit.
    for (int x = leadCard.left(); x <= leadCard.right(); x += 2) {
        for (int y = leadCard.top(); y <= leadCard.bottom(); y += 2)
            ASSERT_NE(DealCardDelegate::partAt(leadCard, QPoint(x, y), audit), Part::Back) << x << "," << y;
    }
    click(lead, audit, Part::Forward);
    EXPECT_TRUE(waitForStage(audit, QStringLiteral("qualified")));
    // The next click needs the card in its new column, so the case waits for the heading to count
    // it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->headerTitle(DealStage::Qualified) == "QUALIFIED (1)"; }));
    // The deal is read again because the local copy still says lead, and a lead has no back arrow
    // to aim at.
    click(column(screen, DealStage::Qualified), reread(audit), Part::Back);
    EXPECT_TRUE(waitForStage(audit, QStringLiteral("lead")));

    // Won and lost are neighbours, from the keyboard too; the focus follows the card.
    view->activateWindow();
    // Focus can only be checked in an active window, so the keyboard steps wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QListView *won = column(screen, DealStage::Won);
    won->setFocus();
    won->setCurrentIndex(won->model()->index(0, 0));
    QTest::keyClick(won, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_TRUE(waitForStage(fitout, QStringLiteral("lost")));
    QListView *lost = column(screen, DealStage::Lost);
    // The moved card is the only one in lost, hence row 0. The list must have the focus, because
    // the next keys go on from there.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lost->hasFocus() && lost->currentIndex().row() == 0; }));
    QTest::keyClick(lost, Qt::Key_Right, Qt::ControlModifier); // nothing after lost
    QTest::keyClick(lost, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_TRUE(waitForStage(fitout, QStringLiteral("won")));
    // Left and Right alone step between columns, past the empty ones.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->headerTitle(DealStage::Lead) == "LEAD (1)"; }));
    lead->setFocus();
    lead->setCurrentIndex(lead->model()->index(0, 0));
    QTest::keyClick(lead, Qt::Key_Right);
    // Qualified and proposal are empty at this point, so one step from lead lands in negotiation.
    EXPECT_TRUE(column(screen, DealStage::Negotiation)->hasFocus());
    // Without Ctrl the arrow moves only the focus and leaves the deal's stage alone.
    EXPECT_EQ(reread(audit).stage, "lead");

    // The card's menu names the neighbours and offers the conversions.
    QMenu *menu = rightClick(column(screen, DealStage::Negotiation), website);
    ASSERT_NE(menu, nullptr);
    // Website is in negotiation, so its neighbours are proposal and won.
    EXPECT_EQ(entries(menu), QStringList({"Edit", "Move to Proposal", "Move to Won", "Convert to Quote",
                                          "Convert to Project", "Convert to Invoice", "Delete\u2026"}));
    choose(menu, QStringLiteral("Move to Won"));
    EXPECT_TRUE(waitForStage(website, QStringLiteral("won")));
    // The won column now holds 12000 + 1000.50.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->headerTotal(DealStage::Won) == "R13,000.50"; }));

    // Delete asks first: cancelled keeps the deal, confirmed from the menu removes it.
    negotiation = column(screen, DealStage::Negotiation);
    negotiation->setFocus();
    // Website has moved on, so Logo is the only card left here and sits at row 0.
    negotiation->setCurrentIndex(negotiation->model()->index(0, 0));
    // The answer has to be set before the key press, because the question is asked as soon as the
    // key arrives.
    DialogAnswer::setNextAnswer(false);
    QTest::keyClick(negotiation, Qt::Key_Delete);
    QCoreApplication::processEvents();
    // Had the deal been deleted, reread would return a default Deal with another id.
    EXPECT_EQ(reread(logo).id, logo.id);
    DialogAnswer::setNextAnswer(true);
    choose(rightClick(negotiation, logo), QStringLiteral("Delete\u2026"));
    // Two waits, because the row is gone before the reloaded board shows it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !runTask(DealsService::getById(logo.id)).has_value(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->headerTitle(DealStage::Negotiation) == "NEGOTIATION (0)"; }));

    // Enter opens the current card; so does a click on its body.
    won = column(screen, DealStage::Won);
    won->setFocus();
    // Website has joined this column, so the row of the other deal is looked up and not assumed.
    won->setCurrentIndex(won->model()->index(rowOf(won, fitout), 0));
    QTest::keyClick(won, Qt::Key_Return);
    EXPECT_TRUE(waitForLocation(QStringLiteral("/deals/") + fitout.id + QStringLiteral("/edit")));
}

TEST_F(DealScreensTest, ChipColourChangesAtFortyAndSeventy)
{
    // Tests both sides of each limit, 39 and 40, then 69 and 70, together with the two ends of the
    // scale.
    const struct {
        int probability;
        QRgb colour;
    } cases[] = {{0, 0x94A3B8}, {39, 0x94A3B8}, {40, 0xD97706}, {69, 0xD97706}, {70, 0x059669}, {100, 0x059669}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.probability);
        // QColor::rgb also returns the alpha in its top byte; the mask removes it to match the
        // six-digit values in the table.
        EXPECT_EQ(DealCardDelegate::chipColour(c.probability).rgb() & 0xFFFFFF, c.colour);
    }
}

TEST_F(DealScreensTest, EmptyPipelineInvitesAFirstDealAndF5LoadsAgain)
{
    open(QStringLiteral("/deals"));
    auto *screen = shown<DealsScreen>();
    ASSERT_NE(screen, nullptr);
    auto *empty = screen->findChild<QWidget *>(QStringLiteral("dealsEmpty"));
    EXPECT_TRUE(empty->isVisible());
    EXPECT_NE(empty->findChild<QLabel *>(), nullptr);
    pictures(QStringLiteral("deals_empty"));

    // Saved past the screen, which has already loaded an empty pipeline, so only loading again can
    // bring the deal in.
    stored(QStringLiteral("Retainer"), QStringLiteral("proposal"), 2500);
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    screen->setFocus();
    QTest::keyClick(screen, Qt::Key_F5);
    // The heading changes once the reload has finished; the invitation is checked after that, when
    // it must have gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->headerTitle(DealStage::Proposal) == "PROPOSAL (1)"; }));
    EXPECT_FALSE(empty->isVisible());
}

TEST_F(DealScreensTest, ConvertMenuStaysDisabledWhileItsConversionRunsThenOpensTheNewRecord)
{
    const Deal website = stored(QStringLiteral("Website"), QStringLiteral("won"), 12000, 90);
    // Uses the route whose conversions wait, so the state in between stays for as long as the
    // checks need it.
    openHeld();
    auto *screen = shown<DealsScreen>();
    ASSERT_NE(screen, nullptr);
    QListView *won = column(screen, DealStage::Won);
    click(won, website, Part::Convert);
    QMenu *menu = menuNamed(QStringLiteral("convertMenu"));
    ASSERT_NE(menu, nullptr);
    // Before any conversion runs, all three entries can be chosen.
    EXPECT_EQ(entries(menu, true), QStringList({"Convert to Quote", "Convert to Project", "Convert to Invoice"}));
    choose(menu, QStringLiteral("Convert to Quote"));
    // The mark is set as soon as the entry is chosen, while the conversion itself still waits at
    // the gate.
    EXPECT_TRUE(screen->isConverting(website.id));

    // A second press while the first waits finds nothing to choose.
    click(won, website, Part::Convert);
    menu = menuNamed(QStringLiteral("convertMenu"));
    ASSERT_NE(menu, nullptr);
    // The menu still opens, but none of its entries is enabled.
    EXPECT_TRUE(entries(menu, true).isEmpty());
    menu->close();
    menu = rightClick(won, website);
    ASSERT_NE(menu, nullptr);
    // Only the three conversions are blocked; editing, moving and deleting the same deal remain
    // possible.
    EXPECT_EQ(entries(menu, true), QStringList({"Edit", "Move to Negotiation", "Move to Lost", "Delete\u2026"}));
    menu->close();
    // Calls the screen directly, past the disabled menu. The request must be dropped, which the
    // count of invoices at the end confirms.
    screen->convert(website, DealsScreen::Conversion::Invoice);
    pictures(QStringLiteral("deals_converting"));

    // Lets the waiting conversion go on to the real backend.
    gate->give(QVariant());
    EXPECT_TRUE(waitForMessage(QStringLiteral("Quote created")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return appRouter->location().startsWith(QLatin1String("/quotes/")); }));
    // Splitting "/quotes/<id>/edit" at the slashes gives an empty first part, then "quotes", then
    // the id, which is part 2.
    const QString quoteId = appRouter->location().section(QLatin1Char('/'), 2, 2);
    // One quote only, although the convert button was pressed twice.
    EXPECT_EQ(query("select count(*) from quotes where source_deal_id = $1", {website.id.toUtf8()}), "1");
    EXPECT_EQ(query("select source_deal_id from quotes where id = $1", {quoteId.toUtf8()}), website.id.toUtf8());
    EXPECT_EQ(query("select count(*) from invoices where source_deal_id = $1", {website.id.toUtf8()}), "0");
}

TEST_F(DealScreensTest, EachConversionSaysWhatItMadeAndGoesThere)
{
    const Deal website = stored(QStringLiteral("Website"), QStringLiteral("proposal"), 12000, 50);
    const struct {
        const char *entry;
        const char *message;
        const char *prefix;
        const char *table;
    } cases[] = {
        {"Convert to Project", "Project created", "/projects/", "projects"},
        {"Convert to Invoice", "Invoice created", "/invoices/", "invoices"},
    };
    // Each conversion leaves the pipeline for the new record, so every round opens it afresh and
    // fetches the new screen.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        open(QStringLiteral("/deals"));
        auto *screen = shown<DealsScreen>();
        ASSERT_NE(screen, nullptr);
        choose(rightClick(column(screen, DealStage::Proposal), website), QString::fromLatin1(c.entry));
        EXPECT_TRUE(waitForMessage(QString::fromLatin1(c.message)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return appRouter->location().startsWith(QLatin1String(c.prefix)); }));
        const QByteArray id = appRouter->location().section(QLatin1Char('/'), 2, 2).toUtf8();
        // A table name cannot be passed as a query parameter, so it is joined in from the table of
        // cases above; the id is bound as $1.
        EXPECT_EQ(query("select source_deal_id from " + QByteArray(c.table) + " where id = $1", {id}),
                  website.id.toUtf8());
    }
    EXPECT_EQ(reread(website).stage, "proposal"); // the deal itself stays as it was
}

TEST_F(DealScreensTest, NewDealFormProposesATitleChecksBlanksAndAmountsAndKeepsTheClientLink)
{
    const Client acme = runTask(CrmService::addClient(QStringLiteral("Acme Traders"), std::nullopt, QString(), QString(),
                                                      std::nullopt, QString(), std::nullopt, std::nullopt,
                                                      std::nullopt, QStringLiteral("active"), {}, std::nullopt));
    // The name and id of the client travel in the route's query, with the blank in the name
    // written as %20.
    open(QStringLiteral("/deals/add?clientName=Acme%20Traders&clientId=") + acme.id);
    auto *form = shown<AddDealScreen>();
    ASSERT_NE(form, nullptr);
    auto *title = static_cast<QLineEdit *>(form->field(QStringLiteral("title")));
    auto *client = static_cast<QLineEdit *>(form->field(QStringLiteral("client")));
    auto *value = static_cast<QLineEdit *>(form->field(QStringLiteral("value")));
    EXPECT_EQ(title->text(), "Opportunity for Acme Traders - 15 Mar 2025");
    EXPECT_EQ(client->text(), "Acme Traders");
    EXPECT_EQ(form->clientId(), acme.id);
    // A new deal on the form starts at 20, whereas a stored row without a probability reads as 10.
    EXPECT_EQ(form->probability(), 20);
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("probabilityCaption"))->text(), "Probability: 20%");

    // Blanks are no title and no client.
    title->setText(QStringLiteral("   "));
    client->setText(QStringLiteral("  "));
    form->save();
    EXPECT_TRUE(form->titleError()->isVisible());
    EXPECT_EQ(form->titleError()->text(), "Required");
    QStringList shownErrors;
    // The client field keeps its error label inside itself, so its child labels are searched for
    // one that is visible and says "Required".
    for (QLabel *label : form->clientField()->findChildren<QLabel *>()) {
        if (label->isVisible() && label->text() == QLatin1String("Required"))
            shownErrors.append(label->text());
    }
    EXPECT_EQ(shownErrors, QStringList({"Required"}));
    // A save that had started by mistake gets a moment to reach the database before the list is
    // checked.
    QTest::qWait(50);
    EXPECT_TRUE(runTask(DealsService::getAll()).isEmpty());

    title->setText(QStringLiteral("  Website build  "));
    client->setText(QStringLiteral("Acme Traders"));
    value->setText(QStringLiteral("twelve"));
    // Enter in a field saves just as the button does. The title and client are valid now, so only
    // the amount can stop it.
    QTest::keyClick(title, Qt::Key_Return);
    EXPECT_TRUE(waitForMessage(QStringLiteral("Enter a valid amount for Value (R).")));
    EXPECT_TRUE(runTask(DealsService::getAll()).isEmpty());

    // The comma separates thousands, so this is saved as 1500.
    value->setText(QStringLiteral("1,500"));
    auto *slider = static_cast<QSlider *>(form->field(QStringLiteral("probability")));
    slider->setFocus();
    // Each key press moves the slider by five: 20, 25, 30.
    QTest::keyClick(slider, Qt::Key_Right);
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(form->probability(), 30);
    // Index 2 is the third stage in pipeline order, proposal.
    static_cast<QComboBox *>(form->field(QStringLiteral("stage")))->setCurrentIndex(2);
    static_cast<QPlainTextEdit *>(form->field(QStringLiteral("notes")))->setPlainText(QStringLiteral(" Call Friday \n"));
    pictures(QStringLiteral("deal_form"));
    QTest::keyClick(value, Qt::Key_Return);
    EXPECT_TRUE(waitForMessage(QStringLiteral("Deal created")));
    EXPECT_TRUE(waitForLocation(QStringLiteral("/deals")));
    const QList<Deal> all = runTask(DealsService::getAll());
    ASSERT_EQ(all.size(), 1);
    // The outer blanks typed into the title are gone, and so are the blank and line break around
    // the notes.
    EXPECT_EQ(all.front().title, "Website build");
    EXPECT_EQ(all.front().clientName, "Acme Traders");
    // The client text was blanked and then set back by the program, not typed, and the link from
    // the route has survived it.
    EXPECT_EQ(all.front().clientId, acme.id);
    EXPECT_EQ(all.front().value, 1500.0);
    EXPECT_EQ(all.front().stage, "proposal");
    EXPECT_EQ(all.front().probability, 30);
    EXPECT_EQ(all.front().notes, "Call Friday");
}

TEST_F(DealScreensTest, EditKeepsDecimalsAndAStoredProbabilityClearsWhatWasClearedAndRefusesAMissingDeal)
{
    const Client acme = runTask(CrmService::addClient(QStringLiteral("Acme Traders"), std::nullopt, QString(), QString(),
                                                      std::nullopt, QString(), std::nullopt, std::nullopt,
                                                      std::nullopt, QStringLiteral("active"), {}, std::nullopt));
    // An amount with cents and a probability between the slider's steps are the values that a
    // careless round trip through the form would change.
    NewDeal made;
    made.clientId = acme.id;
    made.clientName = acme.name;
    made.title = QStringLiteral("Website");
    made.value = 1500.75;
    made.stage = QStringLiteral("negotiation");
    made.probability = 33;
    made.notes = QStringLiteral("Call back");
    const Deal deal = runTask(DealsService::add(made));

    open(QStringLiteral("/deals/") + deal.id + QStringLiteral("/edit"));
    auto *form = shown<AddDealScreen>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(static_cast<QLineEdit *>(form->field(QStringLiteral("value")))->text(), "1500.75");
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("probabilityCaption"))->text(), "Probability: 33%");
    EXPECT_EQ(static_cast<QComboBox *>(form->field(QStringLiteral("stage")))->currentText(), "Negotiation");
    EXPECT_EQ(static_cast<KTButton *>(form->field(QStringLiteral("save")))->label(), "Update Deal");
    // Saves without touching a field, so whatever differs afterwards was changed by the form
    // itself.
    form->save();
    EXPECT_TRUE(waitForMessage(QStringLiteral("Deal updated")));
    EXPECT_TRUE(waitForLocation(QStringLiteral("/deals")));
    Deal again = reread(deal);
    EXPECT_EQ(again.value, 1500.75);
    // The stored 33 has not been rounded to the slider's steps of five.
    EXPECT_EQ(again.probability, 33);
    EXPECT_EQ(again.clientId, acme.id);

    // Arrow keys leave the stored value for the step grid; emptied notes and another client clear.
    appRouter->go(QStringLiteral("/deals/") + deal.id + QStringLiteral("/edit"));
    // Going to the route again builds a new form, so the pointer is fetched anew and the old one
    // is not used.
    form = shown<AddDealScreen>();
    ASSERT_NE(form, nullptr);
    auto *slider = static_cast<QSlider *>(form->field(QStringLiteral("probability")));
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Left);
    // From 33 the key goes down to the next multiple of five, 30, and not to 28; from there the
    // steps are regular.
    EXPECT_EQ(form->probability(), 30);
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(form->probability(), 35);
    auto *client = static_cast<QLineEdit *>(form->field(QStringLiteral("client")));
    client->clear();
    // The name is typed key by key, as a user would do it. Typing another client drops the link to
    // the stored one, where setting the text in the new-deal case kept it.
    QTest::keyClicks(client, QStringLiteral("Walk-in"));
    EXPECT_EQ(form->clientId(), std::nullopt);
    // Notes that hold only blanks count as emptied and are stored as none.
    static_cast<QPlainTextEdit *>(form->field(QStringLiteral("notes")))->setPlainText(QStringLiteral("  "));
    form->save();
    EXPECT_TRUE(waitForLocation(QStringLiteral("/deals")));
    again = reread(deal);
    EXPECT_EQ(again.probability, 35);
    EXPECT_EQ(again.clientName, "Walk-in");
    EXPECT_EQ(again.clientId, std::nullopt);
    EXPECT_EQ(again.notes, std::nullopt);

    // Esc in a field goes back without saving.
    appRouter->go(QStringLiteral("/deals/") + deal.id + QStringLiteral("/edit"));
    form = shown<AddDealScreen>();
    ASSERT_NE(form, nullptr);
    auto *title = static_cast<QLineEdit *>(form->field(QStringLiteral("title")));
    // The change exists only in the field, so the stored title shows whether leaving the form
    // saved it.
    title->setText(QStringLiteral("Changed"));
    QTest::keyClick(title, Qt::Key_Escape);
    EXPECT_TRUE(waitForLocation(QStringLiteral("/deals")));
    EXPECT_EQ(reread(deal).title, "Website");

    // A deal that cannot be read (deleted, or another owner's) offers nothing to save.
    runTask(DealsService::delete_(deal.id));
    // The address still names the deleted deal, so the form opens but has no deal to load.
    appRouter->go(QStringLiteral("/deals/") + deal.id + QStringLiteral("/edit"));
    form = shown<AddDealScreen>();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isNotFound());
    EXPECT_TRUE(form->findChild<QLabel *>(QStringLiteral("dealNotFound"))->isVisible());
    // Calls save directly, so it must refuse by itself whatever the form shows. A form that
    // ignored the missing deal could otherwise store a new one, which the empty list rules out.
    form->save();
    QTest::qWait(50);
    EXPECT_TRUE(runTask(DealsService::getAll()).isEmpty());
}

} // namespace
} // namespace kestrel::test
