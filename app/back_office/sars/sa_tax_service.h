#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

namespace kestrel {

class CompanySettings;

// One turnover-tax bracket: the rate applies to the turnover above the previous bracket's top.
struct TurnoverTaxBracket {
    double minTurnover; // inclusive, whole rand
    double maxTurnover; // inclusive, whole rand
    double rate;        // fraction
    double baseTax;     // rand charged for the brackets below

    bool operator==(const TurnoverTaxBracket &) const = default;
};

// Every tax figure the tax screens use, for the tax year they hold for. Readers take them from
// here only, so a new tax year is one new table.
struct SATaxTable {
    QString taxYear;
    std::array<TurnoverTaxBracket, 3> turnoverTaxBrackets;
    double companyTaxRate;         // company income tax on a positive gross profit
    double vatRate;                // VAT inside a VAT-inclusive amount: amount / (1 + rate)
    double vatCompulsoryThreshold; // also the turnover-tax eligibility ceiling
    double vatVoluntaryThreshold;
};

enum class VatStatus { belowThreshold, voluntary, mandatory };

// The South African tax rules of the tax screens: static, synchronous, without state.
class SATaxService {
public:
    static const SATaxTable &table();

    static double calculateTurnoverTax(double turnover);
    static std::optional<TurnoverTaxBracket> activeTurnoverTaxBracket(double turnover);
    static bool isTurnoverTaxEligible(double turnover);
    // Percent: 0.45 means 0.45 %.
    static double effectiveTurnoverTaxRate(double turnover);
    static double turnoverRemainingBeforeVat(double turnover);
    static double vatThresholdProgress(double turnover);
    static VatStatus vatStatus(double turnover);

    // "R1 234 567.89", "-R1 500.00": the nearest cent of the exact binary value, a half rounding up.
    static QString formatRand(double amount);
    // A rate as whole percent: "27%", "15%".
    static QString percentText(double rate);
    // The compulsory VAT threshold the way the screens name it: "R2.3M".
    static QString thresholdShortText();

    // The VAT share of an amount received on an invoice row, in the row's own VAT proportion.
    static double invoiceVatShare(double total, double subtotal, double received);
    // The VAT inside a VAT-inclusive amount.
    static double inclusiveVatShare(double amount);
};

// The company's current financial year: from 00:00 of the day after the previous year end up to,
// not including, 00:00 of the day after this year end.
struct FinancialYearWindow {
    QDateTime start;
    QDateTime end;     // exclusive
    QDateTime yearEnd; // the last day, local midnight

    static FinancialYearWindow current(const CompanySettings &settings, const QDateTime &now);
    // A backend timestamp, compared as an instant.
    bool containsInstant(const QDateTime &moment) const;
    // A local day at midnight.
    bool containsDay(const QDateTime &day) const;
};

} // namespace kestrel
