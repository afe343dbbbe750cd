#pragma once

#include "app/back_office/sars/tax_figures.h"
#include "app/shell/screen_page.h"

#include <optional>

namespace kestrel {

// What the company owes SARS for the current financial year and what it may spend: money received
// without its VAT, less the expenses without their claimable VAT, then VAT and turnover tax or
// company tax. A failed calculation keeps the last result.
class TaxCalculatorScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit TaxCalculatorScreen(QWidget *parent = nullptr);

    QCoro::Task<> calculate();
    const std::optional<TaxResult> &result() const { return m_result; }

    // "1 Mar 2022".
    static QString shortDate(const QDate &date);
    static QString bracketLabel(double turnover);
    // The subtitle of the payable card; empty when nothing is payable.
    static QString payableSubtitle(const TaxResult &result);

private:
    void showResult();

    std::optional<TaxResult> m_result;
};

} // namespace kestrel
