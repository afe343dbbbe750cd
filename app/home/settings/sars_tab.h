#pragma once

#include <QCoroTask>
#include <QHash>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace kestrel {

class BusyButton;
class KtComboBox;
class SettingsForm;
struct CompanySettings;

// The settings screen's "SARS" tab: the financial year end and reminder lead time of the form, the
// year-end read-out from the saved settings, the reminders scheduled on this computer and the six
// exports for tax filing. Exports always use the saved settings, never unsaved edits.
class SarsTab : public QWidget {
    Q_OBJECT
public:
    explicit SarsTab(SettingsForm &form, QWidget *parent = nullptr);

    // One flag per kind of export: the two CSVs share one, the three PDFs another.
    enum class Flow { Csv, Pdf, Package };
    bool isBusy(Flow flow) const { return m_busy[int(flow)]; }

    KtComboBox *monthBox() const { return m_month; }
    KtComboBox *dayBox() const { return m_day; }
    QLabel *yearEndLabel() const { return m_yearEnd; }
    QLabel *reminderLabel() const { return m_reminder; }
    // By label: "Full Business CSV", "Monthly PDF" ...
    BusyButton *exportButton(const QString &label) const { return m_buttons.value(label); }

private:
    void buildYearEnd(QVBoxLayout *column);
    void buildNotifications(QVBoxLayout *column);
    void buildExports(QVBoxLayout *column);
    void fillFromForm();
    void refreshYearEnd();
    void refreshSummary();
    void setBusy(Flow flow, bool busy);
    QDate today() const;
    // Ends an export: its message while the tab lives, then the flag.
    void finishExport(Flow flow, const QString &success, const QString &failurePrefix, const QString &failure);

    QCoro::Task<> exportCsv();
    QCoro::Task<> exportFinancialYearCsv();
    QCoro::Task<> exportFullBusinessPdf();
    QCoro::Task<> exportFinancialYearPdf();
    QCoro::Task<> exportMonthlyPdf();
    QCoro::Task<> exportDocumentPackage();

    SettingsForm &m_form;
    KtComboBox *m_month = nullptr;
    KtComboBox *m_day = nullptr;
    QLabel *m_yearEnd = nullptr;
    QLabel *m_reminder = nullptr;
    QWidget *m_summaryBox = nullptr;
    QVBoxLayout *m_summaryLayout = nullptr;
    QHash<QString, BusyButton *> m_buttons;
    bool m_busy[3] = {false, false, false};
};

} // namespace kestrel
