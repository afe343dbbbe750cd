#pragma once

#include "app/fleet/fleet_calls.h"
#include "app/shell/screen_page.h"

#include <QCoroTask>

class QPushButton;
class QVBoxLayout;

namespace kestrel {

class KtIconButton;

// The company's vehicles grouped by driver with each one's last service and odometer, exported as
// CSV through the share dialog.
class FleetReportByDriverScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit FleetReportByDriverScreen(QWidget *parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> exportCsv();
    bool isExporting() const { return m_exporting; }
    QStringList groupTitles() const;
    KtIconButton *exportAction() const { return m_exportAction; }
    QPushButton *exportButton() const { return m_exportButton; }

private:
    void rebuild();
    void setExporting(bool exporting);

    std::optional<DriverServiceReport> m_report;
    QString m_failure;
    bool m_exporting = false;
    KtIconButton *m_exportAction;
    QPushButton *m_exportButton = nullptr;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
};

} // namespace kestrel
