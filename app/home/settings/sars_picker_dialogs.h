#pragma once

#include "app/settings/company_settings.h"
#include "app/ui/form_dialog.h"

#include <QCoroTask>
#include <QDate>

#include <optional>

namespace kestrel {

class KtComboBox;

// "Select Statement Month": a month and one of six years (four back to one ahead); "Export" answers the
// first day of that month.
class StatementMonthDialog : public FormDialog {
    Q_OBJECT
public:
    StatementMonthDialog(const QDate &today, QWidget *parent = nullptr);

    KtComboBox *monthBox() const { return m_month; }
    KtComboBox *yearBox() const { return m_year; }

    static QCoro::Task<std::optional<QDate>> pick(QWidget *parent, QDate today);

private:
    KtComboBox *m_month;
    KtComboBox *m_year;
};

// "Select Financial Year": seven financial years by the year they end in, preset to the next year end.
class FinancialYearDialog : public FormDialog {
    Q_OBJECT
public:
    FinancialYearDialog(const CompanySettings &settings, const QDate &today, QWidget *parent = nullptr);

    KtComboBox *yearBox() const { return m_year; }

    static QCoro::Task<std::optional<int>> pick(QWidget *parent, CompanySettings settings, QDate today);

private:
    KtComboBox *m_year;
};

} // namespace kestrel
