// The quote and invoice status tables: wire text, label, moves and the named predicates.
#include "app/sales/sales_status.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace kestrel;

namespace {

// Checks both directions from one row, so the text written for a status must also read back as
// that status.
TEST(QuoteStatusTable, WireTextAndLabelOfEveryStatus)
{
    const struct {
        QuoteStatus status;
        const char *wire;
        const char *label;
    } table[] = {
        {QuoteStatus::Draft, "draft", "Draft"},
        {QuoteStatus::Sent, "sent", "Sent"},
        {QuoteStatus::Accepted, "accepted", "Accepted"},
        {QuoteStatus::Declined, "declined", "Declined"},
        {QuoteStatus::Invoiced, "invoiced", "Invoiced"},
    };
    // A status added to the enum's list without a row here stops the test before the loop, so it
    // can't go unchecked.
    ASSERT_EQ(QuoteStatuses::all().size(), std::size(table)) << "every status is in the table";
    for (const auto &row : table) {
        SCOPED_TRACE(row.wire);
        EXPECT_EQ(QuoteStatuses::wireText(row.status), row.wire);
        EXPECT_EQ(QuoteStatuses::fromWire(row.wire), row.status);
        EXPECT_EQ(QuoteStatuses::label(row.status), row.label);
    }
}

TEST(InvoiceStatusTable, WireTextAndLabelOfEveryStatus)
{
    // PartlyPaid is the one row where text and label differ by more than the capital: the wire
    // form has an underscore, the label a space.
    const struct {
        InvoiceStatus status;
        const char *wire;
        const char *label;
    } table[] = {
        {InvoiceStatus::Draft, "draft", "Draft"},
        {InvoiceStatus::Sent, "sent", "Sent"},
        {InvoiceStatus::PartlyPaid, "partly_paid", "Partly paid"},
        {InvoiceStatus::Paid, "paid", "Paid"},
        {InvoiceStatus::Overdue, "overdue", "Overdue"},
        {InvoiceStatus::Cancelled, "cancelled", "Cancelled"},
    };
    ASSERT_EQ(InvoiceStatuses::all().size(), std::size(table)) << "every status is in the table";
    for (const auto &row : table) {
        SCOPED_TRACE(row.wire);
        EXPECT_EQ(InvoiceStatuses::wireText(row.status), row.wire);
        EXPECT_EQ(InvoiceStatuses::fromWire(row.wire), row.status);
        EXPECT_EQ(InvoiceStatuses::label(row.status), row.label);
    }
}

// Reading never fails on unknown text; it falls back to Draft. Since Draft is also a real value, a
// caller can't tell the two apart from the result.
TEST(SalesStatusTables, UnknownWireTextReadsAsDraft)
{
    // Matching is exact: a capital, a space at either end, a trailing newline or a space in place
    // of the underscore each makes a known word unknown.
    for (const char *text : {"", "Draft", "SENT", " paid", "partly paid", "void", "invoiced ", "accepted\n"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(QuoteStatuses::fromWire(text), QuoteStatus::Draft);
        EXPECT_EQ(InvoiceStatuses::fromWire(text), InvoiceStatus::Draft);
    }
    // The two tables share words such as "draft" and "sent", so these two lines show that neither
    // reader accepts a word found only in the other's table.
    EXPECT_EQ(InvoiceStatuses::fromWire("invoiced"), InvoiceStatus::Draft) << "a quote status is no invoice status";
    EXPECT_EQ(QuoteStatuses::fromWire("partly_paid"), QuoteStatus::Draft) << "and the other way round";
}

// Every pair of statuses: the allowed ones listed, every other one refused.
TEST(QuoteStatusTable, Moves)
{
    using enum QuoteStatus;
    // 13 of the 25 pairs are allowed. No status may move to itself, Invoiced is reached from
    // Accepted alone, and no pair starts at Invoiced, so it is final.
    const std::set<std::pair<QuoteStatus, QuoteStatus>> allowed{
        {Draft, Sent},    {Draft, Accepted},    {Draft, Declined},                       //
        {Sent, Draft},    {Sent, Accepted},     {Sent, Declined},                        //
        {Accepted, Draft}, {Accepted, Sent},    {Accepted, Declined}, {Accepted, Invoiced}, //
        {Declined, Draft}, {Declined, Sent},    {Declined, Accepted},                    //
    };
    for (const QuoteStatus from : QuoteStatuses::all()) {
        // Filled in the order of all(), and list comparison respects order, so allowedNext must
        // return its statuses in that same order as well as the right ones.
        QList<QuoteStatus> expectedNext;
        for (const QuoteStatus to : QuoteStatuses::all()) {
            const bool expected = allowed.count({from, to}) == 1;
            EXPECT_EQ(QuoteStatuses::canMove(from, to), expected)
                << QuoteStatuses::wireText(from).toStdString() << " -> " << QuoteStatuses::wireText(to).toStdString();
            if (expected)
                expectedNext.append(to);
        }
        EXPECT_EQ(QuoteStatuses::allowedNext(from), expectedNext) << QuoteStatuses::wireText(from).toStdString();
        // Conversion is open in exactly the status that has a move to Invoiced, so this predicate
        // and the move table have to change together.
        EXPECT_EQ(QuoteStatuses::canConvertToInvoice(from), from == Accepted);
    }
}

TEST(InvoiceStatusTable, Moves)
{
    using enum InvoiceStatus;
    // 22 of the 36 pairs are allowed. Draft, Sent, PartlyPaid and Overdue can each go to every
    // status but themselves. Paid can only step back to Sent or PartlyPaid, and Cancelled has no
    // way out.
    const std::set<std::pair<InvoiceStatus, InvoiceStatus>> allowed{
        {Draft, Sent},      {Draft, PartlyPaid},  {Draft, Paid},       {Draft, Overdue},   {Draft, Cancelled},
        {Sent, Draft},      {Sent, PartlyPaid},   {Sent, Paid},        {Sent, Overdue},    {Sent, Cancelled},
        {PartlyPaid, Draft}, {PartlyPaid, Sent},  {PartlyPaid, Paid},  {PartlyPaid, Overdue}, {PartlyPaid, Cancelled},
        {Overdue, Draft},   {Overdue, Sent},      {Overdue, PartlyPaid}, {Overdue, Paid},  {Overdue, Cancelled},
        {Paid, Sent},       {Paid, PartlyPaid},
    };
    for (const InvoiceStatus from : InvoiceStatuses::all()) {
        QList<InvoiceStatus> expectedNext;
        for (const InvoiceStatus to : InvoiceStatuses::all()) {
            const bool expected = allowed.count({from, to}) == 1;
            EXPECT_EQ(InvoiceStatuses::canMove(from, to), expected)
                << InvoiceStatuses::wireText(from).toStdString() << " -> " << InvoiceStatuses::wireText(to).toStdString();
            if (expected)
                expectedNext.append(to);
        }
        // For Paid the expected list holds just Sent and PartlyPaid, and for Cancelled it is
        // empty.
        EXPECT_EQ(InvoiceStatuses::allowedNext(from), expectedNext) << InvoiceStatuses::wireText(from).toStdString();
    }
}

TEST(InvoiceStatusTable, Predicates)
{
    // Recording a payment is a narrower rule than moving: a Draft may move straight to Paid, yet
    // it takes no payment. PartlyPaid still takes payments but doesn't count as paid, and no
    // status answers true to both questions.
    const struct {
        InvoiceStatus status;
        bool countsAsPaid;
        bool canRecordPayment;
    } table[] = {
        {InvoiceStatus::Draft, false, false},     {InvoiceStatus::Sent, false, true},
        {InvoiceStatus::PartlyPaid, false, true}, {InvoiceStatus::Paid, true, false},
        {InvoiceStatus::Overdue, false, true},    {InvoiceStatus::Cancelled, false, false},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(InvoiceStatuses::wireText(row.status).toStdString());
        EXPECT_EQ(InvoiceStatuses::countsAsPaid(row.status), row.countsAsPaid);
        EXPECT_EQ(InvoiceStatuses::canRecordPayment(row.status), row.canRecordPayment);
    }
}

} // namespace
