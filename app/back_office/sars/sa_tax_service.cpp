/*
 * Computes the figures behind the tax screens: turnover tax, VAT position, rand text and the
 * financial year window. All rates and limits come from the one table, so the calculations hold no
 * tax figures of their own. Amounts are formatted from their exact decimal digits, not through a
 * rounding printf-style conversion. The window is built from the company settings and then used to
 * test which records fall in the year.
 */
#include "app/back_office/sars/sa_tax_service.h"

#include "app/core/clock.h"
#include "app/settings/company_settings.h"

#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace kestrel {

namespace {

constexpr qint64 kDaySeconds = 24 * 60 * 60;

// Every digit of the double's exact decimal value in fixed notation; 1100 places hold the
// longest fraction a double can have.
std::string exactDecimal(double magnitude)
{
    // Large enough for any finite double: up to 309 digits before the point, the point itself and
    // 1100 places make 1410 characters.
    std::string text(1500, '\0');
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), magnitude, std::chars_format::fixed, 1100);
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));
    return text;
}

// Adds one to a string of decimal digits.
void increment(std::string &digits)
{
    // Carries from the right: "199" becomes "200", and "999" runs out of digits and becomes
    // "1000".
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

} // namespace

const SATaxTable &SATaxService::table()
{
    static const SATaxTable table2026{
        QStringLiteral("2026"),
        {{{0, 600000, 0, 0}, {600001, 950000, 0.01, 0}, {950001, 2300000, 0.02, 3500}}},
        0.27,
        0.15,
        2300000,
        120000,
    };
    return table2026;
}

bool SATaxService::isTurnoverTaxEligible(double turnover)
{
    // The ceiling itself still qualifies, so at exactly 2 300 000 a turnover is eligible while
    // vatStatus() already says mandatory.
    return turnover <= table().vatCompulsoryThreshold;
}

double SATaxService::calculateTurnoverTax(double turnover)
{
    if (turnover <= 0 || !isTurnoverTaxEligible(turnover))
        return 0;
    const auto &brackets = table().turnoverTaxBrackets;
    // Searched from the top down, so the first bracket whose minimum is reached is the right one.
    // A turnover of 1 000 000 gives 3500 + 50 000 * 0.02 = 4500.
    for (auto it = brackets.rbegin(); it != brackets.rend(); ++it) {
        // The + 1 charges the rate on the turnover above the previous bracket's top.
        if (it->minTurnover <= turnover)
            return it->baseTax + (turnover - it->minTurnover + 1) * it->rate;
    }
    return 0;
}

std::optional<TurnoverTaxBracket> SATaxService::activeTurnoverTaxBracket(double turnover)
{
    if (!isTurnoverTaxEligible(turnover))
        return std::nullopt;
    const auto &brackets = table().turnoverTaxBrackets;
    for (const TurnoverTaxBracket &bracket : brackets) {
        // Searched from the bottom up by the upper bound, so an amount between two whole-rand
        // bounds still finds a bracket: 600 000.50 gets the second.
        if (bracket.maxTurnover >= turnover)
            return bracket;
    }
    return brackets.back();
}

double SATaxService::effectiveTurnoverTaxRate(double turnover)
{
    if (turnover <= 0)
        return 0;
    // For 1 000 000 this is 4500 / 1 000 000 * 100 = 0.45. The guard above keeps zero out of the
    // divisor.
    return calculateTurnoverTax(turnover) / turnover * 100;
}

double SATaxService::turnoverRemainingBeforeVat(double turnover)
{
    return std::max(0.0, table().vatCompulsoryThreshold - turnover);
}

double SATaxService::vatThresholdProgress(double turnover)
{
    return std::clamp(turnover / table().vatCompulsoryThreshold, 0.0, 1.0);
}

VatStatus SATaxService::vatStatus(double turnover)
{
    // Tested from the highest limit down, each limit included: 120 000 is voluntary, 119 999.99 is
    // below.
    if (turnover >= table().vatCompulsoryThreshold)
        return VatStatus::mandatory;
    if (turnover >= table().vatVoluntaryThreshold)
        return VatStatus::voluntary;
    return VatStatus::belowThreshold;
}

QString SATaxService::formatRand(double amount)
{
    if (std::isnan(amount))
        amount = 0;
    const bool negative = amount < 0;
    // Rounding works on the magnitude and the sign is put back at the end. The literal 1.005 is
    // stored slightly below that value, so it prints as R1.00, while 0.125 is exact and prints as
    // R0.13.
    const std::string exact = exactDecimal(std::fabs(amount));
    const std::size_t point = exact.find('.');
    std::string whole = exact.substr(0, point);
    // The padding guarantees a third place to read below, even when the text has no point.
    std::string cents = point == std::string::npos ? std::string("000") : (exact.substr(point + 1) + "000");
    const char third = cents[2];
    cents.resize(2);
    // Only the third place decides: from 5 on the exact value is at or above the half.
    if (third >= '5') {
        // Rand and cents are joined so that a carry can cross the point: 1999.999 gives "199999",
        // then "200000", then 2000 and 00.
        std::string all = whole + cents;
        increment(all);
        whole = all.substr(0, all.size() - 2);
        cents = all.substr(all.size() - 2);
    }
    std::string grouped;
    const std::size_t length = whole.size();
    for (std::size_t i = 0; i < length; ++i) {
        // A space goes in wherever a multiple of three digits is left: "1234567" breaks at 6 and
        // at 3 left, giving "1 234 567".
        if (i > 0 && (length - i) % 3 == 0)
            grouped += ' ';
        grouped += whole[i];
    }
    return QString::fromLatin1(negative ? "-R" : "R") + QString::fromStdString(grouped) + QLatin1Char('.') +
           QString::fromStdString(cents);
}

QString SATaxService::percentText(double rate)
{
    return QString::number(rate * 100, 'f', 0) + QLatin1Char('%');
}

QString SATaxService::thresholdShortText()
{
    // The 'g' format drops trailing zeros, so 2 300 000 becomes "2.3" and not "2.300000".
    return QStringLiteral("R") + QString::number(table().vatCompulsoryThreshold / 1e6, 'g', 6) +
           QLatin1Char('M');
}

double SATaxService::invoiceVatShare(double total, double subtotal, double received)
{
    if (total <= 0)
        return 0;
    // With a total of 1150, a subtotal of 1000 and 575 received, 500 is net and 75 is VAT.
    return received - (subtotal / total) * received;
}

double SATaxService::inclusiveVatShare(double amount)
{
    // 115 contains 15 of VAT: the amount is divided by 1.15, not multiplied by 0.15.
    return amount - amount / (1 + table().vatRate);
}

FinancialYearWindow FinancialYearWindow::current(const CompanySettings &settings, const QDateTime &now)
{
    // The settings give the days; their midnights are taken on the app's clock zone.
    const QTimeZone zone = Clock::localZone();
    // Converted first, so that the year end is looked up from the local day.
    const QDateTime localNow = now.toTimeZone(zone);
    const QDate yearEnd = settings.nextFinancialYearEnd(localNow).date();
    const QDate previousEnd = settings.financialYearEndForYear(yearEnd.year() - 1).date();
    FinancialYearWindow window;
    window.yearEnd = QDateTime(yearEnd, QTime(0, 0), zone);
    // Elapsed hours, so a clock change on that day moves the instant with it.
    window.start = QDateTime(previousEnd, QTime(0, 0), zone).addSecs(kDaySeconds);
    window.end = window.yearEnd.addSecs(kDaySeconds);
    return window;
}

bool FinancialYearWindow::containsInstant(const QDateTime &moment) const
{
    return start <= moment && moment < end;
}

bool FinancialYearWindow::containsDay(const QDateTime &day) const
{
    return !(day < start) && day < end;
}

} // namespace kestrel
