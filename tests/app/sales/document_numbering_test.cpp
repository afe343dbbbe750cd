// The series rule of document numbers, without the backend.
#include "app/core/clock.h"
#include "app/sales/quotes/quote.h"
#include "app/sales/document_numbering.h"
#include "app/sales/quotes/quote_service.h"

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

// Checks how document numbers are formed and read back, and what a quote hands over when it
// becomes an invoice. The Clock is pinned to March 2030 in UTC because the series base contains
// the current year and new quotes take their dates from it. No stored documents are read: the
// existing numbers are passed in as a list.
class DocumentNumberingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::setNow([] { return QDateTime(QDate(2030, 3, 15), QTime(10, 0), QTimeZone::utc()); });
        Clock::setLocalZone(QTimeZone::utc());
    }
    void TearDown() override { Clock::reset(); }
};

TEST_F(DocumentNumberingTest, HighestSuffixOfTheSeries)
{
    // Matching respects case, so inv-2030-0900 doesn't count, nor do another year or prefix. The
    // suffix with twenty digits doesn't fit an integer and is passed over, leaving 41.
    const QStringList stored{
        "INV-2030-0041", "INV-2029-0120", "QUO-2030-0500", "INV-2030-0007 ", "INV-2030-0012A",
        "inv-2030-0900", "INV-2030-3-14", "",              "INV-2030-99999999999999999999",
    };
    EXPECT_EQ(DocumentNumbering::highestSuffix(stored, "INV-2030-"), 41);
    // Only the part after the last hyphen is read, so 3-14 counts as 14.
    EXPECT_EQ(DocumentNumbering::highestSuffix({"INV-2030-3-14"}, "INV-2030-"), 14);
    EXPECT_EQ(DocumentNumbering::highestSuffix({"INV-2029-0120"}, "INV-2030-"), 0);
}

TEST_F(DocumentNumberingTest, SeriesAndPadding)
{
    // The prefix is trimmed but its hyphen is the user's own: none is added before the year, as
    // the next line shows.
    EXPECT_EQ(DocumentNumbering::baseFor("  INV-  "), "INV-2030-");
    EXPECT_EQ(DocumentNumbering::baseFor("INV"), "INV2030-");
    EXPECT_EQ(DocumentNumbering::fallbackNumber(""), "2030-0001");
    EXPECT_EQ(DocumentNumbering::compose("INV-2030-", 42), "INV-2030-0042");
    // Four digits is a minimum width, so a series continues past 9999 without being cut.
    EXPECT_EQ(DocumentNumbering::compose("INV-2030-", 10000), "INV-2030-10000");
    EXPECT_EQ(DocumentNumbering::baseOf("INV-2030-0042"), "INV-2030-");
    EXPECT_EQ(DocumentNumbering::baseOf("2030-0001"), "2030-");
}

TEST_F(DocumentNumberingTest, ConvertedInvoiceCarriesTheQuoteWithNewLineIds)
{
    Quote quote = QuoteService::createBlankQuote("company");
    EXPECT_EQ(quote.status, QuoteStatus::Draft);
    // 2592000 seconds is 30 days of 86400.
    EXPECT_EQ(quote.validUntil, quote.createdAt.addSecs(2592000));
    // 1000 / 1.15, so that with 15% VAT the quote comes to 1000 and the 30% deposit to 300.
    QuoteService::addLineItem(quote, "Labour", 869.5652173913044);
    quote.items[0].quantity = 1;
    quote.depositPercent = 30;
    quote.sourceDealId = "deal";
    ASSERT_NEAR(quote.totalInclVat(), 1000, 1e-9);

    // With true the deposit is booked as already paid, which makes the invoice partly paid. The
    // number stays empty, as conversion doesn't assign one.
    const Invoice received = QuoteService::convertToInvoice(quote, true);
    EXPECT_NEAR(received.amountPaid, 300, 1e-9);
    EXPECT_EQ(received.status, InvoiceStatus::PartlyPaid);
    EXPECT_EQ(received.quoteId, quote.id);
    EXPECT_EQ(received.sourceDealId, "deal");
    EXPECT_TRUE(received.invoiceNumber.isEmpty());
    ASSERT_EQ(received.items.size(), 1);
    EXPECT_NE(received.items[0].id, quote.items[0].id);
    EXPECT_EQ(received.items[0].description, "Labour");

    const Invoice notReceived = QuoteService::convertToInvoice(quote, false);
    EXPECT_EQ(notReceived.amountPaid, 0);
    EXPECT_EQ(notReceived.status, InvoiceStatus::Draft);
    EXPECT_NE(notReceived.items[0].id, received.items[0].id) << "a second conversion never shares line rows";
}

} // namespace
