/*
 * Builds three business reports from rows computed out of a loop index and fixed dates, so the
 * layouts get the same input on every run. Each builder fills lists through the row helpers, packs
 * them into the data type its report takes and passes that to StatementLayout, which returns the
 * bytes. The helpers cycle through short tables with the remainder of the index, which varies the
 * rows without random numbers. reportSamples hands out the builders as functions, so no report is
 * rendered until a caller invokes build.
 */
#include "app/core/clock.h"
#include "app/rendering/statement_layout.h"
#include "tools/render_samples/sample_fixtures.h"

#include <QJsonObject>
#include <QTimeZone>

namespace kestrel::samples {

namespace {

// Rows pick a client by position modulo the list size, so a change of order or length changes
// which client each row belongs to.
const QStringList kClients{QStringLiteral("Mokoena Plumbing (Pty) Ltd"), QStringLiteral("Dube Electrical CC"),
                           QStringLiteral("Zulu Traders"), QStringLiteral("Van der Merwe Boerdery"),
                           QStringLiteral("Naidoo & Sons Hardware")};

// Status repeats every 6 rows, client every 5 and total every 9. As 5 and 6 share no factor, the
// 30 rows of the monthly statement hold each pairing of client and status exactly once. Index 2
// gives a total of 2024.50, status partly_paid and 1012.25 paid.
QJsonObject invoiceRow(int index, const QString &month)
{
    static const char *statuses[] = {"paid", "sent", "partly_paid", "overdue", "cancelled", "draft"};
    const double total = 1150.0 + 437.25 * (index % 9);
    const QString status = QString::fromLatin1(statuses[index % 6]);
    const double paid = status == QLatin1String("paid") ? total : status == QLatin1String("partly_paid") ? total / 2 : 0;
    // Numbers count down as the index grows: 0 gives INV-2026-0100 and 29 gives INV-2026-0071. The
    // total includes 15% VAT, so dividing by 1.15 splits 1150 into 1000 and 150. An unpaid row
    // carries a JSON null as paid_at. The creation day runs from 28 down to 02 and then wraps, so
    // it exists in every month.
    return {{"invoice_number", QStringLiteral("INV-2026-%1").arg(100 - index, 4, 10, QLatin1Char('0'))},
            {"client_name", kClients.at(index % kClients.size())},
            {"status", status},
            {"subtotal", total / 1.15},
            {"vat_amount", total - total / 1.15},
            {"total", total},
            {"amount_paid", paid},
            {"paid_at", paid > 0 ? QJsonValue(month + QStringLiteral("-20T10:15:00+02:00")) : QJsonValue()},
            {"created_at", QStringLiteral("%1-%2T09:00:00+02:00").arg(month).arg(28 - index % 27, 2, 10, QLatin1Char('0'))}};
}

// The client is shifted by two places, so a quote and an invoice of the same index go to different
// clients. The day is 25 minus the index without a wrap, so the index must stay below 25; the
// callers go no higher than 7.
QJsonObject quoteRow(int index, const QString &month)
{
    return {{"quote_number", QStringLiteral("QUO-2026-%1").arg(40 - index, 4, 10, QLatin1Char('0'))},
            {"client_name", kClients.at((index + 2) % kClients.size())},
            {"status", index % 2 ? "accepted" : "sent"},
            {"total", 4800.0 + 310.5 * index},
            {"created_at", QStringLiteral("%1-%2T11:30:00+02:00").arg(month).arg(25 - index, 2, 10, QLatin1Char('0'))}};
}

// Descriptions and categories are parallel tables and must keep the same length and order. Amounts
// run from 230.00 to 1342.40 over seven rows, and every third row, starting at index 2, is not VAT
// claimable, a flag that is also passed to the VAT calculation.
Expense expenseRow(int index, QDate day)
{
    static const char *descriptions[] = {"Diesel for the site bakkie", "Copper pipe and fittings",
                                         "Safety boots, two pairs", "Cellphone contract",
                                         "Scaffolding hire for the Stellenbosch job, including delivery and collection"};
    static const char *categories[] = {"fuel", "materials", "equipment", "utilities", "equipment"};
    Expense expense;
    expense.description = QString::fromLatin1(descriptions[index % 5]);
    expense.category = QString::fromLatin1(categories[index % 5]);
    expense.amount = 230.0 + 185.4 * (index % 7);
    expense.vatClaimable = index % 3 != 2;
    expense.vatAmount = Expense::vatFor(expense.amount, expense.vatClaimable);
    expense.date = QDateTime(day, QTime(0, 0), Clock::localZone());
    return expense;
}

QByteArray monthlyStatement()
{
    QList<QJsonObject> invoices;
    for (int index = 0; index < 30; ++index)
        invoices.append(invoiceRow(index, QStringLiteral("2026-03")));
    QList<QJsonObject> quotes;
    for (int index = 0; index < 8; ++index)
        quotes.append(quoteRow(index, QStringLiteral("2026-03")));
    QList<Expense> expenses;
    // Days step back by two from 28 to 2 March. Fourteen rows is the limit here, since a fifteenth
    // would ask for day 0, an invalid date.
    for (int index = 0; index < 14; ++index)
        expenses.append(expenseRow(index, QDate(2026, 3, 28 - 2 * index)));
    const StatementData data = StatementData::fromRows(invoices, quotes, expenses);
    return StatementLayout::monthlyStatement(data, 2026, 3, sampleCompany(), QDate(2026, 4, 2));
}

QByteArray financialYearReport()
{
    FinancialYearData data;
    data.start = QDate(2025, 3, 1);
    data.end = QDate(2026, 2, 28);
    // The remainder keeps the month between 03 and 12, because the year is fixed at 2025. Index 9
    // falls in December and index 10 starts again in March, so no invoice is dated January or
    // February 2026.
    for (int index = 0; index < 18; ++index)
        data.invoices.append(invoiceRow(index, QStringLiteral("2025-%1").arg(3 + index % 10, 2, 10, QLatin1Char('0'))));
    // Twelve steps of 25 days reach back to 21 May 2025, which is still inside the financial year.
    for (int index = 0; index < 12; ++index)
        data.expenses.append(expenseRow(index, QDate(2026, 2, 20).addDays(-25 * index)));
    return StatementLayout::financialYearReport(data);
}

QByteArray fullBusinessReport()
{
    FullBusinessData data;
    const QStringList cities{QStringLiteral("Johannesburg"), QStringLiteral("Durban"), QStringLiteral("Cape Town"),
                             QStringLiteral("Stellenbosch"), QStringLiteral("Pietermaritzburg")};
    QStringList names = kClients;
    // Sorts a copy into descending order, so the clients are handed over in reverse alphabetical
    // order. Cities are then matched by position, so that list needs at least as many entries as
    // kClients.
    std::sort(names.begin(), names.end(), std::greater<>());
    for (int index = 0; index < names.size(); ++index)
        data.clients.append({names[index], QStringLiteral("accounts%1@example.co.za").arg(index + 1),
                             QStringLiteral("082 555 01%1").arg(index, 2, 10, QLatin1Char('0')), cities[index]});
    // The zero in front of the month is literal, which holds because the remainder gives months 1
    // to 3 only. Consecutive rows therefore jump between January, February and March.
    for (int index = 0; index < 12; ++index)
        data.invoices.append(invoiceRow(index, QStringLiteral("2026-0%1").arg(1 + index % 3)));
    for (int index = 0; index < 5; ++index)
        data.quotes.append(quoteRow(index, QStringLiteral("2026-02")));
    for (int index = 0; index < 8; ++index)
        data.expenses.append(expenseRow(index, QDate(2026, 3, 20).addDays(-9 * index)));
    return StatementLayout::fullBusinessReport(data, QDate(2026, 4, 2));
}

} // namespace

// File names must differ, as each one becomes an output file in the same directory.
QList<SampleFile> reportSamples()
{
    return {
        {QStringLiteral("CompanyStatement_Monthly.pdf"), &monthlyStatement},
        {QStringLiteral("CompanyReport_FinancialYear.pdf"), &financialYearReport},
        {QStringLiteral("CompanyReport_FullBusiness.pdf"), &fullBusinessReport},
    };
}

} // namespace kestrel::samples
