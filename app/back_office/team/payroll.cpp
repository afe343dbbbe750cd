/*
 * Works out pay days and their wording by plain calendar arithmetic, with no state and with
 * today's date passed in.
 */
#include "app/back_office/team/payroll.h"

#include <algorithm>

namespace kestrel {

int Payroll::effectivePayDay(int payDate, const QDate &today)
{
    return std::min(payDate, today.daysInMonth());
}

bool Payroll::isDue(std::optional<int> payDate, std::optional<double> salary, bool isActive, const QDate &today,
                    int days)
{
    if (!isActive || !payDate || salary.value_or(0) <= 0)
        return false;
    // Pay date 31 on 28 April becomes 30, so ahead is 2 and the salary is due for days of 2 or
    // more.
    const int ahead = effectivePayDay(*payDate, today) - today.day();
    return ahead >= 0 && ahead <= days;
}

QString Payroll::ordinal(int day)
{
    const int lastTwo = day % 100;
    const int last = day % 10;
    const char *suffix = "th";
    // 11 to 13 keep "th"; 21 passes this test and ends in 1, giving 21st.
    if (lastTwo < 11 || lastTwo > 13) {
        if (last == 1)
            suffix = "st";
        else if (last == 2)
            suffix = "nd";
        else if (last == 3)
            suffix = "rd";
    }
    return QString::number(day) + QLatin1String(suffix);
}

} // namespace kestrel
