#include "app/fleet/maintenance/maintenance_tab.h"

#include <QVBoxLayout>

namespace kestrel {

MaintenanceTab::MaintenanceTab(QString vehicleId, QWidget *parent)
    : QWidget(parent)
    , m_vehicleId(std::move(vehicleId))
    , m_column(new QVBoxLayout(this))
{
}

MaintenanceTab::~MaintenanceTab() = default;

void MaintenanceTab::setRecords(const std::optional<Vehicle> &vehicle, const QList<MaintenanceRecord> &records)
{
    m_vehicle = vehicle;
    m_records = records;
}

QCoro::Task<> MaintenanceTab::reload() { co_return; }

void MaintenanceTab::setReload(Reload reload) { m_reload = std::move(reload); }

QCoro::Task<> MaintenanceTab::addRecord() { co_return; }
QCoro::Task<> MaintenanceTab::showStatus(QString) { co_return; }
QCoro::Task<> MaintenanceTab::editRecord(QString) { co_return; }
QCoro::Task<> MaintenanceTab::deleteRecord(QString) { co_return; }

QList<MaintenanceCard *> MaintenanceTab::cards() const { return {}; }

void MaintenanceTab::rebuild() {}
QCoro::Task<> MaintenanceTab::afterChange(QString) { co_return; }
std::optional<MaintenanceRecord> MaintenanceTab::recordOf(const QString &) const { return std::nullopt; }

} // namespace kestrel
