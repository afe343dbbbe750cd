#pragma once

#include "app/fleet/fleet_cards.h"
#include "app/shell/screen_page.h"

#include <QCoroTask>
#include <QList>

#include <chrono>

class QGridLayout;
class QLabel;
class QTimer;
class QVBoxLayout;

namespace kestrel {

class KTButton;

// One recent fuel fill as the dashboard lists it.
struct FuelRowView {
    std::optional<QString> registration;
    std::optional<QString> station;
    std::optional<QString> fuelType;
    double litres = 0;
    double totalCost = 0;
    QString filledAt;
};

// Everything the fleet dashboard shows, from one summary.
struct FleetDashboardData {
    int totalVehicles = 0;
    int activeVehicles = 0;
    int inService = 0;
    int activeTrips = 0;
    double monthFuelSpend = 0;
    double allTimeFuelTotal = 0;
    QList<VehicleCardView> vehicles;
    QList<AlertView> alerts;
    QList<FuelRowView> fuel;
};

// The owner's entry into the fleet: six figures, the alerts, a card per vehicle and the latest fuel
// fills. Reloads on Refresh (F5), after each change made here, and every five minutes while shown.
class FleetDashboardScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit FleetDashboardScreen(QWidget *parent = nullptr);

    // Never fails: a failure shows "Failed: " and keeps what is shown. Only the newest load started
    // reaches the screen.
    QCoro::Task<> load();
    void showAddDialog();

    const FleetDashboardData &data() const { return m_data; }
    QList<VehicleCard *> cards() const;
    QList<FleetAlertCard *> alertCards() const;
    QString statText(const QString &label) const;
    int columnCount() const { return m_columns; }
    bool refreshTimerActive() const;
    int loadsStarted() const { return m_loadsStarted; }
    QString loadFailure() const { return m_loadFailure; }

    static void setRefreshIntervalForTesting(std::optional<std::chrono::milliseconds> interval);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void placeCards();
    void assignDriver(const VehicleCardView &vehicle);
    void confirmDelete(const VehicleCardView &vehicle);
    void runAlertAction(const AlertView &alert);
    void openVehicle(const QString &vehicleId);
    QWidget *statTiles();
    QWidget *sectionHeader(const QString &title, int count, std::optional<QColor> colour);
    QWidget *fuelRow(const FuelRowView &fuel);

    FleetDashboardData m_data;
    bool m_shownOnce = false;
    QString m_loadFailure;
    QString m_loadSentence;
    quint64 m_generation = 0;
    int m_loadsStarted = 0;
    int m_columns = 0;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
    QGridLayout *m_cardGrid = nullptr;
    QList<VehicleCard *> m_cards;
    QLabel *m_bellBadge;
    QWidget *m_bell;
    QTimer *m_refreshTimer;
};

} // namespace kestrel
