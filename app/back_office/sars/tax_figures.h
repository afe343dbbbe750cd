#pragma once

#include "app/back_office/expenses/expense.h"
#include "app/back_office/sars/sa_tax_service.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <optional>

namespace kestrel {

// What the tax screens read: the company's invoice rows, its expenses and its "deposit" notices
// (`payload`, `created_at`).
struct TaxSources {
    QJsonArray invoices;
    QList<Expense> expenses;
    QJsonArray deposits;
};

// The figures of the SARS page for one financial year; the turnover is VAT inclusive.
struct SarsFigures {
    double turnover = 0;
    double vatCollected = 0;
    double claimableVat = 0;
    double netVat = 0;
    int invoiceCount = 0;
    int expenseCount = 0;
    double expenseTotal = 0;
};

// The calculator's estimate; its tax base is the revenue without VAT.
struct TaxResult {
    QDate periodStart;
    QDate periodEnd;
    int paidInvoices = 0;
    int partlyPaidInvoices = 0;
    int excludedInvoices = 0;
    int expenseEntries = 0;
    double grossRevenue = 0;
    double netRevenue = 0;
    double outputVat = 0;
    double totalExpenses = 0;
    double inputVat = 0;
    double actualCosts = 0;
    double grossProfit = 0;
    double vatPayable = 0;
    double vatCredit = 0;
    bool turnoverTaxRegime = true;
    double incomeTax = 0;
    double totalPayable = 0;
    double spendable = 0;
};

class TaxFigures {
public:
    // The amount of a "deposit" notice that counts for tax inside the window; none for a notice that
    // is outside it, not marked for tax with a boolean true, or unreadable. A missing amount is 0.
    static std::optional<double> taxableDeposit(const QJsonObject &row, const FinancialYearWindow &window);
    // The VAT share of what an invoice row brought in.
    static double recognizedVat(const QJsonObject &invoiceRow);

    // An invoice row counts by its shown payment status (InvoicePaymentState).
    static SarsFigures sarsFigures(const FinancialYearWindow &window, const TaxSources &sources);
    static TaxResult taxResult(const FinancialYearWindow &window, const TaxSources &sources);

    // Invoices, then expenses, then the deposit notices. Invoice and expense failures reach the
    // caller; the deposits are best effort and count as none when their read fails.
    static QCoro::Task<TaxSources> load();
};

} // namespace kestrel
