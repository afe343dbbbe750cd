// The shown status and revenue of an invoice row, and the status stored when it is saved or paid.
#include "app/sales/invoice_payment_state.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

TEST(InvoicePaymentStateTest, ShownStatusAndRevenue)
{
    // Revenue is the amount paid, capped at the total when the total is above zero: 300 paid on
    // 100.5 counts as 100.5. A cancelled row counts nothing, and a row stored as paid with no
    // payment counts its whole total. With a zero total there is no cap and the row is never shown
    // as paid, so 50 paid stays 50 and partly paid.
    const struct {
        const char *name;
        QJsonObject row;
        const char *shown;
        double revenue;
    } cases[] = {
        {"fully paid sent", {{"total", 1150}, {"amount_paid", 1150}, {"status", "sent"}}, "paid", 1150},
        {"part paid sent", {{"total", 1150}, {"amount_paid", 500}, {"status", "sent"}}, "partly_paid", 500},
        {"cancelled paid", {{"total", 1150}, {"amount_paid", 1150}, {"status", "cancelled"}}, "cancelled", 0},
        {"stored paid nothing paid", {{"total", 1150}, {"amount_paid", 0}, {"status", "paid"}}, "paid", 1150},
        {"zero total", {{"total", 0}, {"amount_paid", 0}, {"status", "draft"}}, "draft", 0},
        {"zero total paid", {{"total", 0}, {"amount_paid", 50}, {"status", "sent"}}, "partly_paid", 50},
        {"overpaid", {{"total", 100.5}, {"amount_paid", 300}, {"status", "sent"}}, "paid", 100.5},
        {"no keys", {}, "", 0},
        {"nulls", {{"total", QJsonValue::Null}, {"amount_paid", QJsonValue::Null}, {"status", QJsonValue::Null}}, "", 0},
        {"partly paid nothing paid", {{"total", 100}, {"amount_paid", 0}, {"status", "partly_paid"}}, "partly_paid", 0},
        {"overdue unpaid", {{"total", 100}, {"amount_paid", 0}, {"status", "overdue"}}, "overdue", 0},
    };
    for (const auto &c : cases) {
        const InvoicePaymentState state = InvoicePaymentState::fromRow(c.row);
        EXPECT_EQ(state.status(), c.shown) << c.name;
        EXPECT_DOUBLE_EQ(InvoicePaymentState::recognizedRevenue(c.row), c.revenue) << c.name;
    }
}

TEST(InvoicePaymentStateTest, StoredStatus)
{
    // The current time is passed in as a fixed value, so the overdue cases give the same result on
    // any day.
    const QDateTime now(QDate(2030, 6, 1), QTime(12, 0));
    const QDateTime past(QDate(2030, 5, 1), QTime(0, 0));
    const QDateTime future(QDate(2030, 7, 1), QTime(0, 0));
    // Cancelled wins over any payment. Next, a total above zero that is fully covered gives paid.
    // A smaller payment gives partly_paid, except that sent stays sent. With nothing paid, paid
    // falls back to sent, and overdue holds only while the due date is in the past; the other
    // statuses here stay as they are.
    const struct {
        const char *name;
        std::optional<QDateTime> due;
        const char *current;
        double paid;
        double total;
        const char *stored;
    } cases[] = {
        {"cancelled stays", future, "cancelled", 1150, 1150, "cancelled"},
        {"covered is paid", future, "draft", 1150, 1150, "paid"},
        {"overpaid is paid", future, "sent", 2000, 1150, "paid"},
        {"part payment on sent stays sent", future, "sent", 500, 1150, "sent"},
        {"part payment on draft", future, "draft", 500, 1150, "partly_paid"},
        {"part payment on overdue", past, "overdue", 500, 1150, "partly_paid"},
        {"part payment on paid", future, "paid", 500, 1150, "partly_paid"},
        {"paid with nothing paid", future, "paid", 0, 1150, "sent"},
        {"overdue still due", past, "overdue", 0, 1150, "overdue"},
        {"overdue moved out", future, "overdue", 0, 1150, "sent"},
        {"overdue without due date", std::nullopt, "overdue", 0, 1150, "sent"},
        {"zero total never paid", future, "draft", 0, 0, "draft"},
        {"sent never turns overdue", past, "sent", 0, 1150, "sent"},
        {"partly paid nothing paid", future, "partly_paid", 0, 100, "partly_paid"},
    };
    // The status goes in and comes out through its wire text, so a status whose text does not
    // convert both ways also fails here.
    for (const auto &c : cases) {
        const InvoiceStatus stored =
            InvoicePaymentState::storedStatusFor(c.due, InvoiceStatuses::fromWire(c.current), c.paid, c.total, now);
        EXPECT_EQ(InvoiceStatuses::wireText(stored), c.stored) << c.name;
    }
}

} // namespace
