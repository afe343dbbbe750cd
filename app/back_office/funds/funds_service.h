#pragma once

#include <QCoroTask>

namespace kestrel {

// The company's opening balance and cash deposits, columns of `app_settings`. Each successful write
// announces itself on the refresh bus ("initial_balance_saved", "cash_deposit_saved"). Backend
// failures reach the caller unchanged; the program's own are AppException.
class FundsService {
public:
    // Records the opening balance once and locks it, in one conditional write, so a second save
    // (from here or another device) never replaces it. Throws "Initial balance cannot be negative",
    // "Initial balance has already been set and is locked" and "Not signed in".
    static QCoro::Task<> setInitialBalance(double amount);
    // Adds the deposit to the stored total in one backend statement and returns the new total.
    // Throws "Deposit amount must be greater than 0" before sending anything.
    static QCoro::Task<double> addCashDeposit(double amount);
};

} // namespace kestrel
