#pragma once

#include "app/fleet/vehicle_detail/vehicle_detail_data.h"
#include "app/shell/screen_page.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

#include <array>

class QGridLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace kestrel {

class InspectionsTab;
class KTButton;
class MaintenanceTab;

// One vehicle's page: Info (details, assignment, compliance, recent incidents), Trips, Fuel,
// Maintenance and Inspections. Loads never show an error: the page keeps what it had, and a first
// load that fails ends as "Vehicle not found".
class FleetVehicleDetailScreen : public ScreenPage {
    Q_OBJECT
public:
    enum Tab { Info, Trips, Fuel, Maintenance, Inspections };

    explicit FleetVehicleDetailScreen(QString vehicleId, QWidget *parent = nullptr);

    // Only the newest started load reaches the screen.
    QCoro::Task<> load();
    int loadsStarted() const { return m_loadsStarted; }

    QTabWidget *tabs() const { return m_tabs; }
    const std::optional<Vehicle> &vehicle() const { return m_vehicle; }
    // The Info tab's cards, in the order shown, and how many columns they stand in.
    QList<QWidget *> infoCards() const;
    int infoColumnCount() const { return m_infoColumns; }
    KTButton *addMaintenanceButton() const { return m_addMaintenance; }
    InspectionsTab *inspectionsTab() const { return m_inspectionsTab; }
    MaintenanceTab *maintenanceTab() const { return m_maintenanceTab; }

    void toggleStatus();
    void changeDriver();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply(VehicleDetailData loaded);
    void rebuild();
    // Builds a tab from the loaded data the first time it shows after a load.
    void buildTab(int index);
    void rebuildInfo();
    void placeInfoCards();
    void rebuildTrips();
    void rebuildFuel();
    void followTab();
    QWidget *detailsCard();
    QWidget *assignmentCard();
    QWidget *complianceCard();
    QWidget *incidentsCard();

    QString m_vehicleId;
    std::optional<Vehicle> m_vehicle;
    QList<FleetTrip> m_trips;
    QList<FuelLog> m_fuelLogs;
    QList<MaintenanceRecord> m_maintenance;
    QList<FleetInspection> m_inspections;
    QList<FleetIncident> m_incidents;
    quint64 m_generation = 0;
    int m_loadsStarted = 0;
    bool m_writing = false;
    std::array<bool, 5> m_stale{};

    QWidget *m_body;
    QLabel *m_notFound;
    QTabWidget *m_tabs;
    KTButton *m_addMaintenance;
    QWidget *m_infoContent;
    QGridLayout *m_infoGrid;
    QList<QWidget *> m_infoCards;
    int m_infoColumns = 0;
    QVBoxLayout *m_tripsLayout;
    QWidget *m_tripsContent;
    QVBoxLayout *m_fuelLayout;
    QWidget *m_fuelContent;
    MaintenanceTab *m_maintenanceTab;
    InspectionsTab *m_inspectionsTab;
};

} // namespace kestrel
