#pragma once

#include "app/shell/screen_page.h"

#include <QDate>

#include <optional>

class QLabel;
class QProgressBar;

namespace kestrel {

class KTButton;

// The owner picks a month, sees how many clock entries the members recorded in it, and exports or
// shares that month's company timesheet. Keeps only the count; writes nothing to the backend.
class AdminTimesheetExportScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit AdminTimesheetExportScreen(QWidget *parent = nullptr);

    std::optional<QDate> month() const { return m_month; }
    int entryCount() const { return m_entryCount; }
    bool isBusy() const { return m_busy; }
    QLabel *monthLabel() const { return m_monthLabel; }
    QLabel *countLabel() const { return m_countLabel; }
    QProgressBar *progressBar() const { return m_progress; }
    KTButton *selectMonthButton() const { return m_select; }
    KTButton *exportButton() const { return m_export; }
    KTButton *shareButton() const { return m_share; }
    KTButton *previewButton() const { return m_preview; }

    QCoro::Task<> pickMonth();
    QCoro::Task<> previewEntries();
    // The company layout, one section per member.
    QCoro::Task<> exportCompanyTimesheet();
    // One combined table of every entry under the name "Company".
    QCoro::Task<> shareCompanyTimesheet();

private:
    enum class Output { CompanySections, Combined };
    QCoro::Task<> produce(Output output);
    void setBusy(bool busy);
    void setMonth(const QDate &month);
    void showCount();

    std::optional<QDate> m_month;
    bool m_busy = false;
    int m_entryCount = 0;
    QLabel *m_monthLabel = nullptr;
    QLabel *m_countLabel = nullptr;
    QProgressBar *m_progress = nullptr;
    KTButton *m_select = nullptr;
    KTButton *m_export = nullptr;
    KTButton *m_share = nullptr;
    KTButton *m_preview = nullptr;
};

} // namespace kestrel
