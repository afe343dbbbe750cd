#pragma once

#include "app/back_office/sars/tax_figures.h"
#include "app/shell/screen_page.h"

#include <QDate>

namespace kestrel {

// The owner's tax page for the current financial year: turnover, VAT both ways, the turnover-tax
// estimate and bracket, the VAT registration status, the filing reminder and fixed SARS guidance.
// The figures are those of the last good load; the window texts follow the settings at once.
class SarsReportingScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit SarsReportingScreen(QWidget *parent = nullptr);

    QCoro::Task<> load();
    const SarsFigures &figures() const { return m_figures; }

    // "1 March 2022".
    static QString formatDate(const QDate &date);

private:
    // Builds the cards again from the figures and the settings as they stand.
    void redraw();

    SarsFigures m_figures;
};

} // namespace kestrel
