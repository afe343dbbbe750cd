// The rules of the quote and invoice lists: the menus per status, the payment line and deposit pill,
// typed part payments, the month, status and day filters in local time, and the catalogue texts.
#include "app/sales/products/product_picker_dialog.h"
#include "app/sales/products/products_screen.h"
#include "app/sales/sales_list_rules.h"

#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <stdexcept>

namespace kestrel {
namespace {

// These tests call the list rules directly on values built in memory, with neither a backend nor a
// window. Most are tables of input and expected text run through one loop, where the streamed case
// name tells which entry failed. Small helpers turn action lists into their labels, so a menu is
// compared as the user reads it, order included. The date tests first fix the process's time zone,
// because the month and day of a row depend on it.
QStringList quoteMenu(const QString &status)
{
    QStringList labels;
    for (QuoteAction action : QuoteListRules::menuFor(status))
        labels.append(QuoteListRules::label(action));
    return labels;
}

// The shown status goes in twice, to choose the actions and again to label them, because the
// payment entry reads "Record Payment" or, once partly paid, "Record Another Payment".
QStringList invoiceActions(const QString &shown)
{
    QStringList labels;
    for (InvoiceAction action : InvoiceListRules::actionsFor(shown))
        labels.append(InvoiceListRules::label(action, shown));
    return labels;
}

TEST(QuoteListRules, MenuPerStatus)
{
    const QString preview = QStringLiteral("Preview / Share PDF");
    const QString edit = QStringLiteral("Edit Quote");
    const QString draft = QStringLiteral("Mark as Draft");
    const QString sent = QStringLiteral("Mark as Sent");
    const QString accepted = QStringLiteral("Mark as Accepted");
    const QString declined = QStringLiteral("Mark as Declined");
    const QString del = QStringLiteral("Delete");
    // A menu leaves out the mark for the status the quote already has. Only an accepted quote can
    // be converted, and an invoiced one can no longer be marked at all. A status outside the known
    // set, such as "archived", gets all four marks, so the user can bring it back to a known one.
    const struct {
        const char *status;
        QStringList menu;
    } cases[] = {
        {"draft", {preview, edit, sent, accepted, declined, del}},
        {"sent", {preview, edit, draft, accepted, declined, del}},
        {"accepted", {preview, edit, QStringLiteral("Convert to Invoice"), draft, sent, declined, del}},
        {"declined", {preview, edit, draft, sent, accepted, del}},
        {"invoiced", {preview, edit, del}},
        {"archived", {preview, edit, draft, sent, accepted, declined, del}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(quoteMenu(QString::fromLatin1(c.status)), c.menu) << c.status;

    EXPECT_EQ(QuoteListRules::statusForAction(QuoteAction::Declined), "declined");
    // Caught by hand because the text of the exception is checked too. FAIL() leaves the test at
    // once if nothing is thrown.
    try {
        QuoteListRules::statusForAction(QuoteAction::Convert);
        FAIL() << "convert maps to no status";
    } catch (const std::invalid_argument &error) {
        EXPECT_STREQ(error.what(), "Action convert does not map to a quote status");
    }
    // A row without a status is a draft for its badge, colour and menu.
    const DocListRow row = QuoteListRules::rowOf("q", "QT-1", "Acme", {}, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(row.status, "draft");
    // The same colour is expected for a draft's calendar dot in the filter test below.
    EXPECT_EQ(row.accent, QColor(0xFF94A3B8));
}

TEST(InvoiceListRules, ActionsPerShownStatus)
{
    const QString preview = QStringLiteral("Preview / Share PDF");
    const QString edit = QStringLiteral("Edit Invoice");
    const QString cancel = QStringLiteral("Cancel Invoice");
    const QString del = QStringLiteral("Delete");
    // Overdue offers the same as sent. Paid and cancelled invoices can be neither paid nor
    // cancelled again. An empty status offers no payment and no mark as sent, but can still be
    // cancelled.
    const struct {
        const char *shown;
        QStringList actions;
    } cases[] = {
        {"draft", {preview, edit, QStringLiteral("Mark as Sent"), cancel, del}},
        {"sent", {preview, edit, QStringLiteral("Record Payment"), cancel, del}},
        {"overdue", {preview, edit, QStringLiteral("Record Payment"), cancel, del}},
        {"partly_paid", {preview, edit, QStringLiteral("Record Another Payment"), cancel, del}},
        {"paid", {preview, edit, del}},
        {"cancelled", {preview, edit, del}},
        {"", {preview, edit, cancel, del}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(invoiceActions(QString::fromLatin1(c.shown)), c.actions) << c.shown;
}

// Goes through InvoiceSummary::fromRow() with the column names of a backend row, so the rules get
// a summary made from a row rather than one filled in by hand. `status` is the stored status,
// which may differ from the one the list shows.
InvoiceSummary invoiceRow(const QString &status, double total, double paid, const QString &method,
                          double depositPercent, const QString &mode, std::optional<double> depositAmount = {})
{
    QJsonObject row{{"id", "i1"},
                    {"invoice_number", "INV-2025-0003"},
                    {"client_name", "Acme"},
                    {"status", status},
                    {"total", total},
                    {"amount_paid", paid},
                    {"payment_method", method},
                    {"deposit_percent", depositPercent},
                    {"deposit_mode", mode},
                    {"created_at", "2026-03-05T09:00:00Z"}};
    // The key is left out altogether when there is no amount, so the row has no fixed deposit
    // rather than one of zero.
    if (depositAmount)
        row.insert(QStringLiteral("deposit_amount"), *depositAmount);
    return InvoiceSummary::fromRow(row);
}

TEST(InvoiceListRules, SubtitleAndDepositPill)
{
    // In the first case the deposit is 30% of 1150 = 345, exactly what was paid, so it counts as
    // received. In the third it is 30% of 1000 = 300 against 100 paid, so nothing is said of it. A
    // deposit of a fixed amount has no percentage to put in the pill, and once all is paid the
    // deposit is not mentioned any more.
    const struct {
        const char *name;
        InvoiceSummary invoice;
        QString subtitle;
        QString pill;
    } cases[] = {
        {"partly paid with a percentage deposit received",
         invoiceRow("sent", 1150, 345, "eft", 30, "percent"),
         QStringLiteral("INV-2025-0003 \u00b7 Partly paid R345.00 of R1,150.00 \u00b7 via EFT \u00b7 Deposit 30% paid"),
         QStringLiteral("Deposit 30% paid")},
        {"an amount deposit without percentage shows in the line only",
         invoiceRow("sent", 2000, 500, "cash", 0, "amount", 500),
         QStringLiteral("INV-2025-0003 \u00b7 Partly paid R500.00 of R2,000.00 \u00b7 via CASH \u00b7 Deposit R500.00 paid"),
         QString()},
        {"paid less than the deposit: no deposit note",
         invoiceRow("sent", 1000, 100, "eft", 30, "percent"),
         QStringLiteral("INV-2025-0003 \u00b7 Partly paid R100.00 of R1,000.00 \u00b7 via EFT"), QString()},
        {"paid in full", invoiceRow("sent", 1000, 1000, "card", 30, "percent"),
         QStringLiteral("INV-2025-0003 \u00b7 Paid in full \u00b7 via CARD"), QString()},
        {"nothing paid: the method waits for a payment", invoiceRow("sent", 1150, 0, "eft", 30, "percent"),
         QStringLiteral("INV-2025-0003 \u00b7 Due R1,150.00"), QString()},
        {"cancelled shows what is due", invoiceRow("cancelled", 400, 0, "", 0, "percent"),
         QStringLiteral("INV-2025-0003 \u00b7 Due R400.00"), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InvoiceListRules::subtitle(c.invoice), c.subtitle);
        EXPECT_EQ(InvoiceListRules::depositPill(c.invoice), c.pill);
        // The list row must carry the same pill as the rule gives.
        EXPECT_EQ(InvoiceListRules::rowOf(c.invoice).pill, c.pill);
    }
    // Stored as sent, yet shown as partly paid, because 345 of 1150 has been paid.
    EXPECT_EQ(InvoiceListRules::rowOf(invoiceRow("sent", 1150, 345, "eft", 30, "percent")).status, "partly_paid");
    // The status goes in with its underscore and comes out in the message as two words.
    EXPECT_EQ(InvoiceListRules::paymentMessage(500, QStringLiteral("partly_paid")),
              "Payment of R500.00 recorded. Invoice is now partly paid.");
}

TEST(InvoiceListRules, TypedPartPayments)
{
    // A comma before three digits separates thousands, so "1,500" is 1500; before two digits it is
    // the decimal mark, so "R 1 500,50" is 1500.5. The currency letter and spaces are dropped.
    // Text with several points is refused, and the balance of 5000000 in that case makes sure the
    // limit plays no part in the result.
    const struct {
        const char *typed;
        double balance;
        // No value means the text is refused. Zero and negative amounts are refused in the same
        // way, not returned as numbers.
        std::optional<double> amount;
    } cases[] = {
        {"1,500", 2000, 1500},
        {"R1,500.00", 2000, 1500},
        {"R 1 500,50", 2000, 1500.5},
        {"250", 2000, 250},
        {"9999", 500, 500}, // above the balance pays the balance
        {"", 500, std::nullopt},
        {"0", 500, std::nullopt},
        {"-5", 500, std::nullopt},
        {"abc", 500, std::nullopt},
        {"1.234.567", 5000000, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InvoiceListRules::partialAmount(QString::fromLatin1(c.typed), c.balance), c.amount) << c.typed;
    EXPECT_EQ(InvoiceListRules::balance(invoiceRow("sent", 0, 0, "", 0, "percent")), 0);
    // 100 - 150 would be -50; an overpaid invoice has a balance of zero, never a negative one.
    EXPECT_EQ(InvoiceListRules::balance(invoiceRow("sent", 100, 150, "", 0, "percent")), 0);
}

// Changes the time zone of the whole process for one test and puts the earlier value back
// afterwards.
class DocListFilterTest : public ::testing::Test {
protected:
    // South African time, so a late UTC evening is the next local day.
    DocListFilterTest()
        : m_zone(qgetenv("TZ"))
    {
        // Johannesburg is two hours ahead of UTC all year, so the expected local times do not
        // depend on the season.
        qputenv("TZ", "Africa/Johannesburg");
        // Setting the variable alone is not enough: tzset() makes the C library read it again.
        tzset();
    }
    ~DocListFilterTest() override
    {
        // Without this, tests run later in the same process would work in South African time.
        qputenv("TZ", m_zone);
        tzset();
    }

    // An empty or unreadable `createdAt` gives an invalid time, which becomes a row without a
    // date. The trailing Z makes the others UTC.
    static DocListRow quote(const char *id, const char *status, const char *createdAt)
    {
        const QDateTime at = QDateTime::fromString(QString::fromLatin1(createdAt), Qt::ISODate);
        return QuoteListRules::rowOf(QString::fromLatin1(id), {}, {}, QString::fromLatin1(status),
                                     at.isValid() ? std::optional<QDateTime>(at) : std::nullopt);
    }

    QByteArray m_zone;
};

TEST_F(DocListFilterTest, MonthStatusAndDayInLocalTime)
{
    // The first and fourth rows lie an hour apart on the same UTC day but fall in different local
    // months. The last has no date, so it belongs to no month and appears in none of the results.
    const QList<DocListRow> rows{
        quote("late", "sent", "2026-03-31T22:30:00Z"),   // 1 April 00:30 local
        quote("april", "draft", "2026-04-01T08:00:00Z"),
        quote("second", "sent", "2026-04-02T10:00:00Z"),
        quote("march", "sent", "2026-03-31T21:30:00Z"),  // 31 March 23:30 local
        quote("none", "sent", ""),
    };
    // The filter returns positions in `rows`, not rows; turning them into ids keeps their order.
    const auto ids = [&](const DocListFilter &filter) {
        QStringList shown;
        for (qsizetype i : filter.shown(rows))
            shown.append(rows.at(i).id);
        return shown;
    };
    // The date only picks the month: 15 March selects all of March. The last member is a day of
    // that month, or nothing for the whole month, and "all" switches the status filter off.
    const struct {
        const char *name;
        DocListFilter filter;
        QStringList ids;
    } cases[] = {
        {"April", {QDate(2026, 4, 1), "all", std::nullopt}, {"late", "april", "second"}},
        {"March", {QDate(2026, 3, 15), "all", std::nullopt}, {"march"}},
        {"April, sent", {QDate(2026, 4, 1), "sent", std::nullopt}, {"late", "second"}},
        {"1 April", {QDate(2026, 4, 1), "all", 1}, {"late", "april"}},
        {"1 April, sent", {QDate(2026, 4, 1), "sent", 1}, {"late"}},
        {"May", {QDate(2026, 5, 1), "all", std::nullopt}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ids(c.filter), c.ids) << c.name;

    // The chip counts cover the whole month whatever the day and status chosen.
    const DocListFilter day{QDate(2026, 4, 1), "draft", 2};
    // Three rows fall in April: late, april and second. Two of them are sent, although the filter
    // itself is set to drafts of day 2.
    EXPECT_EQ(day.count(rows, QStringLiteral("all")), 3);
    EXPECT_EQ(day.count(rows, QStringLiteral("sent")), 2);
    EXPECT_EQ(day.count(rows, QStringLiteral("invoiced")), 0);
    const QMap<int, QList<QColor>> dots = day.dots(rows);
    // The dots ignore the chosen day and status as well. Day 1 has the sent colour of "late" and
    // the draft colour of "april"; the undated row adds no key.
    EXPECT_EQ(dots.keys(), QList<int>({1, 2}));
    EXPECT_EQ(dots.value(1), QList<QColor>({QColor(0xFF0EA5E9), QColor(0xFF94A3B8)}));
}

// The name doubles as the id. An empty `sku` leaves the product without one, and the VAT rate,
// unit and category keep the defaults of Product, which the test below counts on.
Product product(const char *name, const char *sku, double price, std::optional<QString> description = {})
{
    Product p;
    p.id = QString::fromLatin1(name);
    p.name = QString::fromLatin1(name);
    if (*sku)
        p.sku = QString::fromLatin1(sku);
    p.unitPrice = price;
    p.description = description;
    return p;
}

TEST(ProductTexts, PriceSubtitleAndPickerFilter)
{
    Product paint = product("Paint", "PT-20", 100);
    // The catalogue price includes VAT at the default rate, 100 x 1.15 = 115, while the picker on
    // the next line shows the price before VAT.
    EXPECT_EQ(ProductsScreen::priceInclVat(paint), "R115.00");
    EXPECT_EQ(ProductPickerDialog::subtitleOf(paint), "R100.00 / each \u00b7 PT-20");
    EXPECT_EQ(ProductsScreen::subtitleOf(paint), "PT-20 \u00b7 each \u00b7 Uncategorised");
    // A rate of zero is a real rate and must not fall back to the default, so the price stays at
    // 100.
    paint.vatRate = 0;
    paint.category = QStringLiteral("Finishes");
    paint.unit = QStringLiteral("litre");
    EXPECT_EQ(ProductsScreen::priceInclVat(paint), "R100.00");
    const Product labour = product("Labour", "", 450.5, QStringLiteral("Skilled hourly work"));
    // The catalogue says so when there is no SKU; the picker just leaves that part out.
    EXPECT_EQ(ProductsScreen::subtitleOf(labour), "No SKU \u00b7 each \u00b7 Uncategorised");
    EXPECT_EQ(ProductPickerDialog::subtitleOf(labour), "R450.50 / each");

    // "pt-10" is in lower case so that the search for "PT" below has to match both spellings.
    const QList<Product> all{paint, labour, product("Primer", "pt-10", 80)};
    const auto names = [&](const char *text) {
        QStringList kept;
        for (const Product &p : ProductPickerDialog::filtered(all, QString::fromLatin1(text)))
            kept.append(p.name);
        return kept;
    };
    EXPECT_EQ(names(""), QStringList({"Paint", "Labour", "Primer"}));
    EXPECT_EQ(names("PT"), QStringList({"Paint", "Primer"})); // SKU in any case
    EXPECT_EQ(names("hourly"), QStringList({"Labour"}));       // description
    EXPECT_EQ(names(" pa"), QStringList());                    // the text is not trimmed
    EXPECT_EQ(names("zzz"), QStringList());
}

} // namespace
} // namespace kestrel
