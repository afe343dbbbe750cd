#pragma once

#include "app/fleet/fleet_dialogs.h"
#include "app/fleet/driver_report.h"
#include "app/fleet/fleet_dashboard_screen.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QList>

namespace kestrel::fleet_calls {

// The fleet screens' road to FleetService: its records turned into what the screens show.

QCoro::Task<FleetDashboardData> dashboard();
QCoro::Task<> addVehicle(NewVehicleInput input);
QCoro::Task<> assignDriver(QString vehicleId, std::optional<QString> driverId);
QCoro::Task<> deleteVehicle(QString vehicleId);
QCoro::Task<> bookService(QString vehicleId, ServiceBookingInput input);
QCoro::Task<> setVehicleDate(QString vehicleId, QString column, QDate date);

// One trip row of a driver, as stored with its embedded vehicle.
QCoro::Task<QList<QJsonObject>> tripsOfDriver(QString driverId);

// The vehicles grouped by driver, in the order they are shown and written.
QCoro::Task<DriverServiceReport> reportByDriver();

} // namespace kestrel::fleet_calls
