/*
 * Turns dates and company settings into the wording and year choices of the tax screen. The
 * functions that take `today` read no clock themselves, so a caller can pass one date to several
 * of them and get matching results. Year-end rules stay in CompanySettings; this code picks the
 * years and formats what comes back through longDate.
 */
#include "app/home/settings/sars_texts.h"

#include "app/core/clock.h"
#include "app/settings/company_settings.h"

namespace kestrel::SarsTexts {

QDate today()
{
    return Clock::now().toTimeZone(Clock::localZone()).date();
}

const QStringList &monthNames()
{
    static const QStringList names{"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
    return names;
}

QString longDate(const QDate &date)
{
    // Besides giving an empty text, this guards the lookup below: month() is 0 for an invalid
    // date, which would index the names at -1.
    if (!date.isValid())
        return {};
    return QStringLiteral("%1 %2 %3").arg(date.day()).arg(monthNames().at(date.month() - 1)).arg(date.year());
}

QList<int> statementYears(const QDate &today)
{
    QList<int> years;
    // Both ends are included: in 2025 this yields 2021 to 2026.
    for (int offset = -4; offset <= 1; ++offset)
        years.append(today.year() + offset);
    return years;
}

QList<QPair<int, QString>> financialYearChoices(const CompanySettings &settings, const QDate &today)
{
    QList<QPair<int, QString>> choices;
    for (int offset = -3; offset <= 3; ++offset) {
        const int year = today.year() + offset;
        choices.append({year, QStringLiteral("FY ending ") + yearEndText(settings, year)});
    }
    return choices;
}

QString yearEndText(const CompanySettings &settings, int year)
{
    return longDate(settings.financialYearEndForYear(year).date());
}

QStringList yearEndLines(const CompanySettings &settings, const QDate &today)
{
    const QDateTime reference(today, QTime(12, 0), Clock::localZone());
    const QDateTime yearEnd = settings.nextFinancialYearEnd(reference);
    return {QStringLiteral("Next financial year end: ") + longDate(yearEnd.date()),
            QStringLiteral("SARS reminder date: ") + longDate(settings.reminderDateForFinancialYearEnd(yearEnd).date())};
}

} // namespace kestrel::SarsTexts
