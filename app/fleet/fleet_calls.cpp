// Empty answers until the fleet service is wired in.
#include "app/fleet/fleet_calls.h"
namespace kestrel::fleet_calls {
QCoro::Task<FleetDashboardData> dashboard() { co_return FleetDashboardData{}; }
QCoro::Task<> addVehicle(NewVehicleInput) { co_return; }
QCoro::Task<> assignDriver(QString, std::optional<QString>) { co_return; }
QCoro::Task<> deleteVehicle(QString) { co_return; }
QCoro::Task<> bookService(QString, ServiceBookingInput) { co_return; }
QCoro::Task<> setVehicleDate(QString, QString, QDate) { co_return; }
QCoro::Task<QList<QJsonObject>> tripsOfDriver(QString) { co_return QList<QJsonObject>{}; }
QCoro::Task<DriverReport> reportByDriver() { co_return DriverReport{}; }
QByteArray reportCsv(const DriverReport &) { return {}; }
}
