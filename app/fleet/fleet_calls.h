#pragma once

#include "app/fleet/fleet_dialogs.h"
#include "app/fleet/fleet_dashboard_screen.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QMap>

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

struct ReportRow {
    QString registration;
    QString make;
    QString model;
    QString vehicleType;
    QString lastServiceDate; // yyyy-MM-dd or empty
    std::optional<int> odometer;
};
// Driver name to that driver's vehicles, latest service first.
using DriverReport = QMap<QString, QList<ReportRow>>;
QCoro::Task<DriverReport> reportByDriver();
// The report as CSV bytes: a header line, one line per vehicle in group order, a final line feed.
QByteArray reportCsv(const DriverReport &report);

} // namespace kestrel::fleet_calls
