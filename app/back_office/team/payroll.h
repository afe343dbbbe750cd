#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace kestrel {

// When a salary falls due; the backend's payroll run books by the same day rule.
class Payroll {
public:
    // The pay day in the month of `today`: the pay date, or the month's last day when that is shorter.
    static int effectivePayDay(int payDate, const QDate &today);
    // Paid from today to `days` ahead, within this month only: an active member with a salary above 0
    // and a pay date. A pay day earlier in the month than today is not due.
    static bool isDue(std::optional<int> payDate, std::optional<double> salary, bool isActive, const QDate &today,
                      int days);
    // A pay day as people say it: 1st, 2nd, 3rd, 4th, 11th, 12th, 13th, 21st.
    static QString ordinal(int day);
};

} // namespace kestrel
