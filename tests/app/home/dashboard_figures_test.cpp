// The dashboard's figures folded from loaded lists, the deposit payload rule, the greeting by the
// clock and the unread badge.
#include "app/core/clock.h"
#include "app/core/money_format.h"
#include "app/home/dashboard/dashboard_figures.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

// Text that does not parse becomes an empty object, which the fold reads as a row with all its
// fields missing.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Keeps the given order and adds one entry per text, even for text that does not parse.
QJsonArray rows(std::initializer_list<const char *> texts)
{
    QJsonArray array;
    for (const char *text : texts)
        array.append(json(text));
    return array;
}

// Sets only the id, stage and value; the id is what a quote or invoice refers to through
// source_deal_id.
Deal deal(const char *id, const char *stage, double value)
{
    Deal made;
    made.id = QLatin1String(id);
    made.stage = QLatin1String(stage);
    made.value = value;
    return made;
}

// nullopt stands for a project without a budget, which is a different input from a budget of zero.
Project project(const char *id, const char *status, std::optional<double> budget)
{
    Project made;
    made.id = QLatin1String(id);
    made.status = QLatin1String(status);
    made.budget = budget;
    return made;
}

TEST(DashboardFigures, InvoiceStatesDecideRevenueAndOutstanding)
{
    // Revenue is what has been paid and outstanding is the rest: 1000 with 400 paid gives 400 and
    // 600. A cancelled invoice adds to neither, even with 400 paid. A draft is owed in full, and a
    // missing or null amount_paid counts as zero.
    const struct {
        const char *row;
        double revenue;
        double outstanding;
    } cases[] = {
        {R"({"status": "sent", "total": 1000, "amount_paid": 400})", 400, 600},
        {R"({"status": "sent", "total": 1000, "amount_paid": 1000})", 1000, 0},
        {R"({"status": "cancelled", "total": 1000, "amount_paid": 400})", 0, 0},
        {R"({"status": "draft", "total": 750})", 0, 750},
        {R"({"status": "overdue", "total": 200, "amount_paid": null})", 0, 200},
        {R"({"status": "paid", "total": 300, "amount_paid": 300})", 300, 0},
        {R"({})", 0, 0},
    };
    for (const auto &c : cases) {
        DashboardSources sources;
        sources.invoices = rows({c.row});
        const DashboardFigures figures = DashboardFigures::fold(sources);
        EXPECT_DOUBLE_EQ(figures.revenue, c.revenue) << c.row;
        EXPECT_DOUBLE_EQ(figures.outstanding, c.outstanding) << c.row;
    }
}

TEST(DashboardFigures, OnlyDepositsMarkedForTaxWithABooleanTrueAddTheirAmount)
{
    // The payload may be an object or JSON text holding one. nullopt means the deposit does not
    // count; 0 means it counts but has no numeric amount, as with a missing amount or the string
    // "500". The flag must be a real boolean, so the string "true" is refused.
    const struct {
        QJsonValue payload;
        std::optional<double> adds;
    } cases[] = {
        {json(R"({"amount": 1150, "include_in_tax": true})"), 1150},
        {QStringLiteral(R"({"amount": 200.5, "include_in_tax": true})"), 200.5},
        {json(R"({"amount": 999, "include_in_tax": false})"), std::nullopt},
        {json(R"({"amount": 999, "include_in_tax": "true"})"), std::nullopt},
        {json(R"({"amount": 999})"), std::nullopt},
        {json(R"({"include_in_tax": true})"), 0},
        {json(R"({"amount": "500", "include_in_tax": true})"), 0},
        {QStringLiteral("{not json"), std::nullopt},
        {QStringLiteral("[1, 2]"), std::nullopt},
        {QJsonValue(42), std::nullopt},
        {QJsonValue(), std::nullopt},
    };
    for (const auto &c : cases) {
        // A JSON document holds only an object or an array at its top, so the value is wrapped in
        // an array to be printed.
        const QString shown = QString::fromUtf8(QJsonDocument(QJsonArray{c.payload}).toJson(QJsonDocument::Compact));
        EXPECT_EQ(DashboardFigures::taxableDeposit(c.payload), c.adds) << shown.toStdString();
    }

    // One bad payload leaves the others standing; notices without a payload are skipped.
    DashboardSources sources;
    sources.invoices = rows({R"({"status": "paid", "total": 100, "amount_paid": 100})"});
    sources.depositNotices = rows({R"({"payload": {"amount": 50, "include_in_tax": true}})",
                                   R"({"payload": "{broken"})",
                                   R"({})",
                                   R"({"payload": "{\"amount\": 25, \"include_in_tax\": true}"})"});
    // 100 paid on the invoice, 50 from the object payload and 25 from the text payload.
    EXPECT_DOUBLE_EQ(DashboardFigures::fold(sources).revenue, 175);
}

TEST(DashboardFigures, PipelineCountsADealOrProjectOnceThroughTheDocumentMadeFromIt)
{
    DashboardSources sources;
    // A quote with no status counts as open, while declined and invoiced ones add nothing. The
    // invoiced quote still stands for project p-quoted, so that budget of 9000 is left out too.
    sources.quotes = rows({
        R"({"status": "draft", "total": 100, "source_deal_id": "d-lead"})",
        R"({"total": 20})",
        R"({"status": "declined", "total": 5000})",
        R"({"status": "invoiced", "total": 6000, "source_project_id": "p-quoted"})",
        R"({"status": "accepted", "total": 1, "source_deal_id": ""})",
    });
    // The invoice's total is zero, yet its link alone takes out the 2000 of d-invoiced.
    sources.invoices = rows({R"({"status": "sent", "total": 0, "source_deal_id": "d-invoiced"})"});
    sources.deals = {deal("d-lead", "lead", 1000), deal("d-invoiced", "proposal", 2000), deal("d-open", "qualified", 300),
                     deal("d-won", "won", 7000), deal("d-lost", "lost", 8000)};
    // p-plan has no budget and adds nothing to the pipeline. The completed and cancelled projects
    // are left out of both figures.
    sources.projects = {project("p-quoted", "active", 9000), project("p-hold", "on_hold", 400),
                        project("p-plan", "planning", std::nullopt), project("p-done", "completed", 10000),
                        project("p-cancel", "cancelled", 11000), project("p-active", "active", 4)};
    const DashboardFigures figures = DashboardFigures::fold(sources);
    // Quotes 100 + 20 + 1, the open deal 300, the projects on hold and active 400 + 4.
    EXPECT_DOUBLE_EQ(figures.pipeline, 825);
    // On hold counts in the pipeline but is not active; planning is.
    EXPECT_EQ(figures.activeProjects, 3);
}

TEST(DashboardFigures, ClientsExpensesAndRecentRows)
{
    DashboardSources sources;
    // Active, lead and prospect clients count, 3 + 2 + 1 = 6; inactive ones and the unfamiliar
    // status do not.
    sources.clientStatusCounts = {{"active", 3}, {"lead", 2}, {"prospect", 1}, {"inactive", 7}, {"other", 4}};
    Expense fuelFree;
    fuelFree.amount = 120.5;
    Expense other;
    other.amount = 79.5;
    sources.expenses = {fuelFree, other};
    // Fuel is added to the listed expenses: 120.5 + 79.5 + 300 = 500.
    sources.fuelTotal = 300;
    // Seven of each, to show that the recent lists keep the first five in the order given, numbers
    // 0 to 4.
    for (int i = 0; i < 7; ++i) {
        sources.quotes.append(QJsonObject{{"quote_number", QStringLiteral("Q-%1").arg(i)}});
        sources.invoices.append(QJsonObject{{"invoice_number", QStringLiteral("I-%1").arg(i)}});
    }
    sources.unreadCount = 4;
    const DashboardFigures figures = DashboardFigures::fold(sources);
    EXPECT_EQ(figures.activeClients, 6);
    EXPECT_DOUBLE_EQ(figures.expenses, 500);
    ASSERT_EQ(figures.recentQuotes.size(), 5);
    ASSERT_EQ(figures.recentInvoices.size(), 5);
    EXPECT_EQ(figures.recentQuotes.front().value("quote_number").toString(), "Q-0");
    EXPECT_EQ(figures.recentInvoices.back().value("invoice_number").toString(), "I-4");
    EXPECT_EQ(figures.unreadCount, 4);
    // The invoices carry no amounts, so revenue is zero and the position is 1000 + 0 - 500.
    EXPECT_DOUBLE_EQ(figures.netPosition(1000), 500);

    // Nothing loaded: all zero, and a missing status map counts nobody.
    const DashboardFigures empty = DashboardFigures::fold({});
    EXPECT_EQ(empty.activeClients, 0);
    EXPECT_DOUBLE_EQ(empty.pipeline, 0);
    EXPECT_TRUE(empty.recentQuotes.isEmpty());
}

TEST(DashboardFigures, GreetingFollowsTheClockAtTheHourEdges)
{
    // Afternoon begins at 12:00 and evening at 17:00; each edge is paired with the minute before
    // it.
    const struct {
        QTime time;
        const char *greeting;
    } cases[] = {
        {QTime(0, 0), "Good morning"},     {QTime(11, 59), "Good morning"},   {QTime(12, 0), "Good afternoon"},
        {QTime(16, 59), "Good afternoon"}, {QTime(17, 0), "Good evening"},    {QTime(23, 59), "Good evening"},
    };
    for (const auto &c : cases) {
        // The time is copied into the function, so the clock does not depend on the loop variable.
        // The replacement is process-wide and lasts until the reset after the loop.
        Clock::setNow([time = c.time] { return QDateTime(QDate(2025, 12, 16), time); });
        EXPECT_EQ(DashboardFigures::greeting(Clock::now().time()), c.greeting) << c.time.toString().toStdString();
    }
    Clock::reset();
}

TEST(DashboardFigures, BadgeShowsTheCountUpToNine)
{
    // Zero and a negative count both give an empty text, and from 10 on the text stays "9+".
    const struct {
        int unread;
        const char *text;
    } cases[] = {{-1, ""}, {0, ""}, {1, "1"}, {9, "9"}, {10, "9+"}, {150, "9+"}};
    for (const auto &c : cases)
        EXPECT_EQ(DashboardFigures::badgeText(c.unread), c.text) << c.unread;
}

TEST(DashboardFigures, AmountsUseTheListMoneyFormat)
{
    EXPECT_EQ(MoneyFormat::list(12500), "R12,500.00");
    // The sign goes before the currency letter, not between it and the digits.
    EXPECT_EQ(MoneyFormat::list(-50), "-R50.00");
}

} // namespace
} // namespace kestrel
