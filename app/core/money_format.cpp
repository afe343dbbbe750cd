/*
 * Builds rand amounts from unsigned digits, then puts sign and symbol in front.
 */
#include "app/core/money_format.h"

#include <cmath>

namespace kestrel {

namespace {

QString withSymbol(double amount, const QString &symbol)
{
    const QString digits = MoneyFormat::digits(amount);
    // A value that rounds to 0.00 shows no minus.
    const bool negative = amount < 0 && digits != QLatin1String("0.00");
    return (negative ? QStringLiteral("-") : QString()) + symbol + digits;
}

} // namespace

QString MoneyFormat::digits(double amount)
{
    // Rounds to whole cents, halves away from zero: 0.125 becomes 13 cents, "0.13".
    const double cents = std::round(std::fabs(amount) * 100);
    const QString fixed = QString::number(cents / 100, 'f', 2);
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    QString whole = fixed.left(point);
    // Works from the right so earlier commas don't shift later positions: "1234567" gets commas at
    // 4, then 1, giving "1,234,567".
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, QLatin1Char(','));
    return whole + fixed.mid(point);
}

QString MoneyFormat::document(double amount)
{
    return withSymbol(amount, QStringLiteral("R "));
}

QString MoneyFormat::list(double amount)
{
    return withSymbol(amount, QStringLiteral("R"));
}

} // namespace kestrel
