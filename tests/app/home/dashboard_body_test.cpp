// The dashboard body drawn offscreen from given figures: the badge, the VAT card, the activity
// states, the row texts and colours, the columns at each width, and where its controls lead.
#include "app/home/dashboard/windows_dashboard_body.h"
#include "app/ui/app_theme.h"
#include "app/ui/kt_quick_action.h"
#include "app/ui/theme_preset.h"
#include "app/ui/threshold_bar.h"
#include "app/ui/ui_timing.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

// Malformed text doesn't fail here: fromJson gives a null document and object() an empty object,
// so a mistyped row is tested as if it were {}.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Tests edit `inputs` and call show() to push the whole set into one body. Nothing is put back
// between calls within a test, so a later step starts from what the earlier ones left.
class DashboardBodyTest : public ::testing::Test {
protected:
    DashboardBodyTest()
    {
        // The members are built before the constructor body runs, so the theme reaches a body that
        // exists but has not been shown yet.
        AppTheme::apply(ThemePreset::all().front());
        // The scale is process-wide, which is why the destructor puts it back to 1 for the tests
        // that follow.
        UiTiming::setScale(0);
        body.resize(1210, 858);
        body.show();
        body.activateWindow();
        // Keyboard focus needs an active window; without it hasFocus() stays false in the
        // navigation test. EXPECT is used because ASSERT returns early, which a constructor does
        // not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&body));
        inputs.greeting = QStringLiteral("Good evening");
        inputs.today = QDate(2025, 12, 16);
        // Locked is the default here, so the balance nudge stays out of the way unless a test
        // unlocks it.
        inputs.initialBalanceLocked = true;
    }
    ~DashboardBodyTest() override { UiTiming::setScale(1); }

    // Runs the pending events after the inputs go in, so that layout and visibility have settled
    // before a test measures or searches the body.
    void show()
    {
        body.setInputs(inputs);
        QCoreApplication::processEvents();
    }

    QString labelText(const char *name) const
    {
        auto *label = body.findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<none>");
    }

    // Looks through every widget of that name, since findChild would stop at the first even if it
    // were hidden. isVisible() also needs the ancestors to be shown, so null means hidden or
    // absent alike.
    QWidget *visible(const char *name) const
    {
        for (QWidget *widget : body.findChildren<QWidget *>(QLatin1String(name))) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    // A hidden section and a section without rows both give an empty list, so callers check the
    // size before taking front().
    QList<DashboardActivityRow *> rowsIn(const char *section) const
    {
        QWidget *card = visible(section);
        return card ? card->findChildren<DashboardActivityRow *>() : QList<DashboardActivityRow *>();
    }

    WindowsDashboardBody body;
    DashboardBodyInputs inputs;
};

TEST_F(DashboardBodyTest, TheCommandBarGreetsTheCompanyAndBadgesUnreadNotices)
{
    // With no company name the title falls back to "Kestrel SA" after the greeting.
    inputs.companyName = QString();
    show();
    EXPECT_EQ(labelText("dashboardTitle"), "Good evening, Kestrel SA");
    EXPECT_EQ(labelText("dashboardDate"), "Tuesday, 16 December 2025");
    inputs.companyName = QStringLiteral("Acme Plumbing");
    inputs.greeting = QStringLiteral("Good morning");
    show();
    EXPECT_EQ(labelText("dashboardTitle"), "Good morning, Acme Plumbing");

    const struct {
        int unread;
        // Null means the badge is hidden. The counts run on the same body, so the 1 after 150 also
        // shows that "9+" is replaced and does not stick.
        const char *badge;
    } cases[] = {{0, nullptr}, {9, "9"}, {10, "9+"}, {150, "9+"}, {1, "1"}};
    for (const auto &c : cases) {
        inputs.figures.unreadCount = c.unread;
        show();
        auto *badge = body.findChild<QLabel *>(QStringLiteral("unreadBadge"));
        // The label has to exist even at zero unread: it is hidden, not removed.
        ASSERT_TRUE(badge);
        EXPECT_EQ(badge->isVisible(), c.badge != nullptr) << c.unread;
        if (c.badge) {
            EXPECT_EQ(badge->text(), c.badge) << c.unread;
        }
    }

    for (const char *name : {"refreshDataButton", "notificationsButton", "settingsButton"}) {
        auto *button = body.findChild<QPushButton *>(QLatin1String(name));
        ASSERT_TRUE(button) << name;
        // The size is the one the layout really gave the button, because show() has already run
        // the events.
        EXPECT_EQ(button->size(), QSize(36, 36)) << name;
    }
    EXPECT_EQ(body.findChild<QPushButton *>("refreshDataButton")->toolTip(), "Refresh data");
    EXPECT_EQ(body.findChild<QPushButton *>("notificationsButton")->toolTip(), "Notifications");
    EXPECT_EQ(body.findChild<QPushButton *>("settingsButton")->toolTip(), "Settings");
}

TEST_F(DashboardBodyTest, TheVatCardShowsForARegisteredCompanyOrAnyRevenue)
{
    // Registration or revenue alone brings up the card. The limit is 2,300,000 and the bar turns
    // red above 0.8 of it: 1,840,000 / 2,300,000 is exactly 0.8 and stays normal, one rand more is
    // over. At 3,000,000 the ratio would be about 1.3, so the fill is capped at 1.
    const struct {
        bool registered;
        double revenue;
        const char *value; // none: no card
        double fill;
        bool red;
    } cases[] = {
        {false, 0, nullptr, 0, false},
        {true, 0, "R0.00 / R2.3M", 0, false},
        {false, 1'840'000, "R1,840,000.00 / R2.3M", 0.8, false},
        {false, 1'840'001, "R1,840,001.00 / R2.3M", 1'840'001.0 / 2'300'000, true},
        {true, 3'000'000, "R3,000,000.00 / R2.3M", 1, true},
    };
    for (const auto &c : cases) {
        inputs.vatRegistered = c.registered;
        inputs.figures.revenue = c.revenue;
        show();
        QWidget *card = visible("vatCard");
        EXPECT_EQ(card != nullptr, c.value != nullptr) << c.revenue;
        // Skips the case with no card, and also keeps a failed visibility check above from leading
        // to a null card below.
        if (!card || !c.value)
            continue;
        auto *bar = card->findChild<ThresholdBar *>();
        ASSERT_TRUE(bar);
        EXPECT_EQ(card->findChild<QLabel *>("thresholdLabel")->text(), "Turnover vs R2.3M VAT Limit");
        EXPECT_EQ(card->findChild<QLabel *>("thresholdValue")->text(), c.value);
        // The fill comes from a division, so it is compared within a few units of the last place
        // and not bit for bit.
        EXPECT_DOUBLE_EQ(bar->fill(), c.fill) << c.revenue;
        EXPECT_EQ(bar->isOverThreshold(), c.red) << c.revenue;
    }
}

TEST_F(DashboardBodyTest, FinancialFiguresShowAsMoneyAndWholeNumbers)
{
    inputs.funds = 1000;
    inputs.figures.revenue = 250;
    inputs.figures.expenses = 2500.5;
    inputs.figures.outstanding = 12500;
    inputs.figures.pipeline = 99.99;
    inputs.figures.activeClients = 6;
    inputs.figures.activeProjects = 3;
    show();
    // Funds plus revenue less expenses: 1000 + 250 - 2500.5 = -1250.5. Outstanding and pipeline
    // take no part, and the minus stands before the currency letter.
    EXPECT_EQ(labelText("netPositionValue"), "-R1,250.50");
    // Both kinds of figure are gathered under their label property, though their value labels have
    // different object names. Comparing the whole map then catches a missing or an extra label as
    // well as a wrong text, whatever order the widgets come in.
    QMap<QString, QString> values;
    for (QWidget *stat : body.findChildren<QWidget *>(QStringLiteral("heroStat")))
        values.insert(stat->property("label").toString(), stat->findChild<QLabel *>("heroValue")->text());
    for (QWidget *tile : body.findChildren<QWidget *>(QStringLiteral("kpiTile")))
        values.insert(tile->property("label").toString(), tile->findChild<QLabel *>("kpiValue")->text());
    const QMap<QString, QString> expected{{"Outstanding", "R12,500.00"}, {"Pipeline", "R99.99"},
                                          {"Expenses", "R2,500.50"},     {"Clients", "6"},
                                          {"Projects", "3"},             {"Funds", "R1,000.00"}};
    EXPECT_EQ(values, expected);
}

TEST_F(DashboardBodyTest, ActivityShowsTheSectionsThatHaveRowsElseTheEmptyState)
{
    // One invoice and no quotes: the quotes section must stay away while a single filled section
    // is enough to remove the empty state.
    inputs.figures.recentInvoices = {json(R"({"client_name": "Zulu Traders", "invoice_number": "INV-2025-0001",
                                              "status": "sent", "total": 1000, "amount_paid": 400})")};
    show();
    EXPECT_FALSE(visible("recentQuotes"));
    EXPECT_TRUE(visible("recentInvoices"));
    EXPECT_FALSE(visible("emptyActivity"));
    EXPECT_FALSE(visible("balanceNudge"));

    inputs.figures.recentInvoices.clear();
    // The nudge depends on this flag and not on the activity, so it has to appear together with
    // the empty state.
    inputs.initialBalanceLocked = false;
    show();
    QWidget *nudge = visible("balanceNudge");
    QWidget *empty = visible("emptyActivity");
    ASSERT_TRUE(nudge && empty);
    // Each widget's own y() is relative to its parent, so both are mapped into the body before
    // they are compared.
    EXPECT_LT(nudge->mapTo(&body, QPoint()).y(), empty->mapTo(&body, QPoint()).y()) << "the nudge stands above";
    QStringList texts;
    for (QLabel *label : empty->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("No activity yet"));
    EXPECT_TRUE(texts.contains("Create a quote or invoice to get started."));
    // Button text can carry an ampersand as its shortcut marker, so it is taken out before the
    // wording is compared.
    EXPECT_EQ(empty->findChild<QPushButton *>("createFirstQuote")->text().remove('&'), "Create first quote");
}

TEST_F(DashboardBodyTest, RowsShowClientNumberTotalAndStatusInItsColour)
{
    // An empty row falls back to "Unknown", no number, R0.00 and "draft". Invoices derive their
    // status from the money: 400 paid of 1000 reads "partly paid" and 10 of 10 reads "paid",
    // although both are stored as "sent". Cancelled wins even over full payment. Quotes show their
    // stored status.
    const struct {
        bool quote;
        const char *row;
        const char *client;
        const char *number;
        const char *amount;
        const char *status;
        // QColor ignores the alpha byte of such a number, so the six-digit values are opaque
        // colours.
        QColor colour;
    } cases[] = {
        {true, R"({})", "Unknown", "", "R0.00", "draft", QColor(0x94A3B8)},
        {true, R"({"client_name": "Acme", "quote_number": "QUO-7", "status": "accepted", "total": 12500})", "Acme",
         "QUO-7", "R12,500.00", "accepted", QColor(0x059669)},
        {true, R"({"status": "sent", "total": 1})", "Unknown", "", "R1.00", "sent", QColor(0x0EA5E9)},
        {true, R"({"status": "declined"})", "Unknown", "", "R0.00", "declined", QColor(0xDC2626)},
        {true, R"({"status": "invoiced"})", "Unknown", "", "R0.00", "invoiced", QColor(0x94A3B8)},
        {false, R"({"client_name": "Zulu", "invoice_number": "INV-1", "status": "sent", "total": 1000,
                    "amount_paid": 400})", "Zulu", "INV-1", "R1,000.00", "partly paid", QColor(0xD97706)},
        {false, R"({"status": "sent", "total": 10, "amount_paid": 10})", "Unknown", "", "R10.00", "paid",
         QColor(0x059669)},
        {false, R"({"status": "overdue", "total": 10})", "Unknown", "", "R10.00", "overdue", QColor(0xDC2626)},
        {false, R"({"status": "sent", "total": 10})", "Unknown", "", "R10.00", "sent", QColor(0x0EA5E9)},
        {false, R"({"status": "cancelled", "total": 10, "amount_paid": 10})", "Unknown", "", "R10.00", "cancelled",
         QColor(0x94A3B8)},
    };
    for (const auto &c : cases) {
        // Both lists are emptied because the inputs outlive each round; otherwise the row of the
        // previous case would be counted too.
        inputs.figures.recentQuotes.clear();
        inputs.figures.recentInvoices.clear();
        (c.quote ? inputs.figures.recentQuotes : inputs.figures.recentInvoices).append(json(c.row));
        show();
        // The rows are looked up again after each show(), so no pointer is kept across a change of
        // inputs.
        const QList<DashboardActivityRow *> rows = rowsIn(c.quote ? "recentQuotes" : "recentInvoices");
        ASSERT_EQ(rows.size(), 1) << c.row;
        const DashboardActivityRow::Content &content = rows.front()->content();
        EXPECT_EQ(content.clientName, c.client) << c.row;
        EXPECT_EQ(content.number, c.number) << c.row;
        EXPECT_EQ(content.amountText, c.amount) << c.row;
        EXPECT_EQ(content.statusText, c.status) << c.row;
        EXPECT_EQ(content.statusColour, c.colour) << c.row;
        // The content is the row's data and the labels are what is drawn, so both are checked for
        // the client and the amount.
        EXPECT_EQ(rows.front()->findChild<QLabel *>("rowClient")->text(), c.client);
        EXPECT_EQ(rows.front()->findChild<QLabel *>("rowAmount")->text(), c.amount);
    }
}

TEST_F(DashboardBodyTest, ANewLoadKeepsAsManyRowsAsItHas)
{
    // The same body goes from five rows to two to none, so rows left over from a larger load would
    // show up.
    for (int i = 0; i < 5; ++i)
        inputs.figures.recentQuotes.append(QJsonObject{{"quote_number", QStringLiteral("QUO-%1").arg(i)}});
    show();
    ASSERT_EQ(rowsIn("recentQuotes").size(), 5);
    inputs.figures.recentQuotes = {json(R"({"quote_number": "QUO-9"})"), json(R"({"quote_number": "QUO-8"})")};
    show();
    const QList<DashboardActivityRow *> rows = rowsIn("recentQuotes");
    // rowsIn() counts hidden rows inside the card as well, so a size of two means the other three
    // have left the card and are not merely hidden.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0)->content().number, "QUO-9");
    // Reads the label of the second row, to see that the new number was drawn and in the new
    // order.
    EXPECT_EQ(rows.at(1)->findChild<QLabel *>("rowNumber")->text(), "QUO-8");
    inputs.figures.recentQuotes.clear();
    show();
    EXPECT_FALSE(visible("recentQuotes"));
    EXPECT_TRUE(visible("emptyActivity"));
}

TEST_F(DashboardBodyTest, ColumnsFollowTheBodyWidth)
{
    show();
    // Each edge is tried with the width just below it: three columns from 1100, two from 700 to
    // 1099, one under 700.
    const struct {
        int width;
        WindowsDashboardBody::Columns columns;
    } cases[] = {{1210, WindowsDashboardBody::Columns::Three}, {1100, WindowsDashboardBody::Columns::Three},
                 {1099, WindowsDashboardBody::Columns::Two},   {700, WindowsDashboardBody::Columns::Two},
                 {699, WindowsDashboardBody::Columns::One},    {630, WindowsDashboardBody::Columns::One}};
    for (const auto &c : cases) {
        // One live body is narrowed step by step, so this tests moving the panels between
        // arrangements and not only building them.
        body.resize(c.width, 858);
        QCoreApplication::processEvents();
        EXPECT_EQ(body.columns(), c.columns) << c.width;
        auto *financial = body.findChild<QWidget *>("financialPanel");
        auto *activity = body.findChild<QWidget *>("activityPanel");
        auto *companion = body.findChild<QWidget *>("companionPanel");
        // A narrower body rearranges the three panels but never drops one.
        ASSERT_TRUE(financial->isVisible() && activity->isVisible() && companion->isVisible()) << c.width;
        // The panels sit inside column widgets, so positions only compare after being mapped to
        // the body.
        const QPoint a = activity->mapTo(&body, QPoint());
        const QPoint m = companion->mapTo(&body, QPoint());
        const QPoint f = financial->mapTo(&body, QPoint());
        switch (c.columns) {
        case WindowsDashboardBody::Columns::Three:
            // The outer columns keep their fixed widths at both 1210 and 1100.
            EXPECT_EQ(body.findChild<QWidget *>("dashboardColumn1")->width(), WindowsDashboardBody::kFinancialWidth);
            EXPECT_EQ(body.findChild<QWidget *>("dashboardColumn3")->width(), WindowsDashboardBody::kCompanionWidth);
            EXPECT_LT(f.x(), a.x());
            EXPECT_LT(a.x(), m.x());
            break;
        case WindowsDashboardBody::Columns::Two:
            EXPECT_EQ(m.x(), a.x()) << "the companion column sits under the activity";
            EXPECT_GT(m.y(), a.y());
            break;
        case WindowsDashboardBody::Columns::One:
            EXPECT_EQ(f.x(), a.x());
            EXPECT_EQ(a.x(), m.x());
            EXPECT_LT(f.y(), a.y());
            EXPECT_LT(a.y(), m.y());
            break;
        }
    }
}

TEST_F(DashboardBodyTest, ControlsNavigateOrAskForAReload)
{
    inputs.figures.recentQuotes = {json(R"({"client_name": "Acme"})")};
    inputs.figures.recentInvoices = {json(R"({"client_name": "Zulu"})")};
    // Unlocked so that the nudge is there to be clicked further down.
    inputs.initialBalanceLocked = false;
    show();
    // The spies are attached after show(), so only what the controls do from here on is recorded.
    QSignalSpy went(&body, &WindowsDashboardBody::navigationRequested);
    QSignalSpy reload(&body, &WindowsDashboardBody::refreshRequested);

    QTest::mouseClick(rowsIn("recentQuotes").front(), Qt::LeftButton);
    // Down from the last quote reaches the first invoice, where Enter opens the invoices.
    DashboardActivityRow *quote = rowsIn("recentQuotes").front();
    // The mouse click above already recorded "/quotes"; the key presses start from a row that is
    // given the focus explicitly.
    quote->setFocus();
    QTest::keyClick(quote, Qt::Key_Down);
    DashboardActivityRow *invoice = rowsIn("recentInvoices").front();
    // The two rows are in different cards, so the arrow key has to carry the focus from one
    // section into the next.
    EXPECT_TRUE(invoice->hasFocus());
    QTest::keyClick(invoice, Qt::Key_Return);
    QTest::mouseClick(body.findChild<QPushButton *>("notificationsButton"), Qt::LeftButton);
    QTest::mouseClick(body.findChild<QPushButton *>("settingsButton"), Qt::LeftButton);
    QTest::mouseClick(body.findChild<QPushButton *>("setUpTeamAccess"), Qt::LeftButton);
    QTest::mouseClick(visible("balanceNudge"), Qt::LeftButton);
    QStringList locations;
    for (const QList<QVariant> &call : went)
        locations << call.front().toString();
    // The list is compared whole and in order, so it also proves that each control navigated just
    // once and that the Down key navigated nowhere.
    EXPECT_EQ(locations, QStringList({"/quotes", "/invoices", "/notifications", "/settings", "/hr", "/finance/funds"}));

    // Emptied so that the tile presses below are compared on their own.
    went.clear();
    QStringList tileRoutes;
    // The route property is what a tile declares and the signal is where it really leads. Both are
    // collected and held against the same list.
    for (KTQuickAction *tile : body.findChildren<KTQuickAction *>(QStringLiteral("quickAction"))) {
        tileRoutes << tile->property("route").toString();
        tile->setFocus();
        QTest::keyClick(tile, Qt::Key_Return);
    }
    const QStringList expected{"/quotes/create", "/invoices/create", "/clients/add",
                               "/finance/expenses/add", "/finance/funds", "/projects/add"};
    EXPECT_EQ(tileRoutes, expected);
    QStringList entered;
    for (const QList<QVariant> &call : went)
        entered << call.front().toString();
    EXPECT_EQ(entered, expected);

    QTest::mouseClick(body.findChild<QPushButton *>("refreshDataButton"), Qt::LeftButton);
    // The spy has listened since before the first click, so a total of one also shows that none of
    // the other controls asked for a reload.
    EXPECT_EQ(reload.size(), 1);
}

} // namespace
} // namespace kestrel
