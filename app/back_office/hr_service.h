#pragma once

#include <QCoroTask>

namespace kestrel {

// Team members and payroll.
class HrService {
public:
    // Turns due payroll into expenses on the backend; the number of expenses made, 0 on any failure.
    static QCoro::Task<int> syncPayrollExpenses();
};

} // namespace kestrel
