// The client list offscreen over a load whose answers the test hands out in any order: the latest
// text's answer is the one kept, chips narrow without loading, the keyboard reaches the search.
#include "app/core/app_exception.h"
#include "app/customers/clients/clients_screen.h"
#include "app/ui/app_theme.h"
#include "app/ui/dialog_answer.h"
#include "app/ui/kt_empty_state.h"
#include "app/ui/kt_floating_add_button.h"
#include "app/ui/theme_preset.h"

#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace kestrel {
namespace {

// Every load asked so far, by its text, waiting until the test answers it.
std::map<QString, std::unique_ptr<DialogAnswer>> g_pending;
// The texts in the order they were asked, repeats included, which the map above cannot show
// because it keeps one entry per text.
QStringList g_asked;

// Derives the id from the name, so names within one list should differ.
Client client(const QString &name, const QString &status)
{
    Client c;
    c.id = name.toLower();
    c.name = name;
    c.status = status;
    return c;
}

// Stands in for the backend load: it notes the text, then stays suspended until the test gives an
// answer. The answer "fail" becomes an exception; anything else is read as a list of "name:status"
// rows.
QCoro::Task<QList<Client>> heldFetch(QString text)
{
    g_asked.append(text);
    auto &gate = g_pending[text];
    // Asking the same text again replaces its gate, so only the latest load of a text can be
    // answered.
    gate = std::make_unique<DialogAnswer>();
    // The map owns the gate and the coroutine keeps just a pointer, so the entry has to stay until
    // the load has been answered.
    DialogAnswer *answer = gate.get();
    const QVariant given = co_await answer->wait();
    if (given.toString() == QLatin1String("fail"))
        throw AppException(QStringLiteral("Backend down"));
    QList<Client> clients;
    for (const QVariant &row : given.toList()) {
        // Each row needs its colon, since both parts are read without a check.
        const QStringList parts = row.toString().split(QLatin1Char(':'));
        clients.append(client(parts.at(0), parts.at(1)));
    }
    co_return clients;
}

class ClientsScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTheme::apply(ThemePreset::all().front());
        g_pending.clear();
        g_asked.clear();
        // Creating and showing the screen already asks for the empty text, which is why the tests
        // begin by answering QString().
        screen = std::make_unique<ClientsScreen>(heldFetch, nullptr);
        screen->resize(1000, 700);
        screen->show();
    }
    void TearDown() override
    {
        screen.reset();
        // Loads still waiting end now, on a screen that is gone, so none is left suspended.
        for (auto &[text, gate] : g_pending)
            gate->give(QVariant(QStringList()));
        // The loads resumed above finish here, before their gates are destroyed.
        QCoreApplication::processEvents();
        g_pending.clear();
    }

    // Answers the load waiting for this text and lets the screen take the result in. A text that
    // was never asked fails the check and returns from this helper only, not from the calling
    // test.
    void answer(const QString &text, const QStringList &rows)
    {
        ASSERT_TRUE(g_pending.count(text)) << text.toStdString();
        g_pending.at(text)->give(QVariant(rows));
        QCoreApplication::processEvents();
    }
    QLineEdit *search() const { return screen->findChild<QLineEdit *>(QStringLiteral("clientSearch")); }
    // A missing widget and a hidden one both count as not shown.
    bool emptyStateShown() const
    {
        auto *body = screen->findChild<KtEmptyState *>(QStringLiteral("clientsEmpty"));
        return body && body->isVisible();
    }

    std::unique_ptr<ClientsScreen> screen;
};

TEST_F(ClientsScreenTest, KeepsTheAnswerOfTheLatestTextWhenAnOlderOneComesLate)
{
    answer(QString(), {"Charlie:active", "Bravo:lead", "Alpha:active"});
    EXPECT_EQ(screen->shownNames(), QStringList({"Charlie", "Bravo", "Alpha"}));

    QTest::keyClicks(search(), QStringLiteral("al"));
    EXPECT_EQ(g_asked, QStringList({"", "a", "al"})); // one load per keystroke, none held back

    answer(QStringLiteral("al"), {"Alpha:active"});
    // The answer for "a" arrives after the one for "al". Were it accepted, all three clients would
    // be back in the list.
    answer(QStringLiteral("a"), {"Charlie:active", "Bravo:lead", "Alpha:active"});
    EXPECT_EQ(screen->shownNames(), QStringList({"Alpha"}));

    // Blanks are a search of their own, not the whole list.
    search()->setText(QStringLiteral("  "));
    EXPECT_EQ(g_asked.last(), "  ");
}

TEST_F(ClientsScreenTest, ChipsNarrowTheLoadedListWithoutLoading)
{
    answer(QString(), {"Delta:inactive", "Charlie:lead", "Bravo:lead", "Alpha:active"});
    // Taken after the first load, so any request made by a chip would show up in the comparison at
    // the end.
    const qsizetype loads = g_asked.size();
    struct Case {
        const char *chip;
        QStringList shown;
    } cases[] = {
        {"lead", {"Charlie", "Bravo"}},
        {"prospect", {}},
        {"active", {"Alpha"}},
        {"all", {"Delta", "Charlie", "Bravo", "Alpha"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chip);
        auto *chip = screen->findChild<QPushButton *>(QStringLiteral("chip_") + QLatin1String(c.chip));
        ASSERT_NE(chip, nullptr);
        QTest::mouseClick(chip, Qt::LeftButton);
        EXPECT_EQ(screen->statusFilter(), c.chip);
        EXPECT_TRUE(chip->isChecked());
        EXPECT_EQ(screen->shownNames(), c.shown);
        // "prospect" matches none of the four rows, so it is the one chip that must bring up the
        // empty state.
        EXPECT_EQ(emptyStateShown(), c.shown.isEmpty());
    }
    EXPECT_EQ(g_asked.size(), loads);
}

TEST_F(ClientsScreenTest, ScrolledToTheEndTheLastRowStaysClearOfTheAddButton)
{
    QStringList rows;
    // Names run from "Client 00" to "Client 39", enough rows to make the list scroll.
    for (int i = 0; i < 40; ++i)
        rows << QStringLiteral("Client %1:active").arg(i, 2, 10, QLatin1Char('0'));
    answer(QString(), rows);
    auto *list = screen->findChild<QListView *>(QStringLiteral("clientList"));
    auto *fab = screen->findChild<KtFloatingAddButton *>(QStringLiteral("addClientFab"));
    ASSERT_TRUE(list && fab);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();

    const QRect last = list->visualRect(list->model()->index(list->model()->rowCount() - 1, 0));
    // visualRect() answers in viewport coordinates, while the button lies outside the list, so
    // both are mapped to the screen before they are compared.
    const QRect lastOnScreen(list->viewport()->mapTo(screen.get(), last.topLeft()), last.size());
    const QRect fabOnScreen(fab->mapTo(screen.get(), QPoint(0, 0)), fab->size());
    EXPECT_TRUE(list->viewport()->rect().contains(last)) << "last row not fully shown";
    EXPECT_FALSE(lastOnScreen.intersects(fabOnScreen));
}

TEST_F(ClientsScreenTest, CtrlFFocusesTheSearchAndEscClearsIt)
{
    answer(QString(), {});
    EXPECT_TRUE(emptyStateShown());
    // A widget gets keyboard focus only in an active window, so the shortcut needs this first.
    screen->activateWindow();
    QTest::keyClick(screen.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return search()->hasFocus(); }));
    QTest::keyClicks(search(), QStringLiteral("zed"));
    QTest::keyClick(search(), Qt::Key_Escape);
    EXPECT_EQ(search()->text(), "");
    EXPECT_EQ(g_asked.last(), ""); // the cleared text loads the whole list again
}

TEST_F(ClientsScreenTest, AFailedLoadKeepsTheListShown)
{
    answer(QString(), {"Alpha:active"});
    search()->setText(QStringLiteral("x"));
    // The plain text "fail" makes heldFetch throw in place of returning clients.
    g_pending.at(QStringLiteral("x"))->give(QStringLiteral("fail"));
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->shownNames(), QStringList({"Alpha"}));
    // The failure also has to end the loading state, not just leave the old rows in place.
    EXPECT_FALSE(screen->isLoading());
}

} // namespace
} // namespace kestrel
