#pragma once

#include "app/fleet/maintenance_record.h"
#include "app/fleet/vehicle.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace kestrel {

class MaintenanceCard;

// A vehicle's maintenance: the service overview, then its records in an Active and a History group,
// each card with its menu (status, edit, delete). The tab draws only what it was handed: the host
// pushes the loaded vehicle and records through setRecords(); after every write the tab awaits the
// host's reload (or its own reload() when no host reload is set) and then asks for a message.
class MaintenanceTab : public QWidget {
    Q_OBJECT
public:
    using Reload = std::function<QCoro::Task<>()>;

    explicit MaintenanceTab(QString vehicleId, QWidget *parent = nullptr);
    ~MaintenanceTab() override;

    const QString &vehicleId() const { return m_vehicleId; }
    const std::optional<Vehicle> &vehicle() const { return m_vehicle; }
    const QList<MaintenanceRecord> &records() const { return m_records; }

    // Draws the tab again from the host's data; none when the vehicle was not found.
    void setRecords(const std::optional<Vehicle> &vehicle, const QList<MaintenanceRecord> &records);
    // Reads the vehicle and its records itself and draws them; failures keep what was shown.
    QCoro::Task<> reload();
    // The host's load, awaited after each change before the message shows.
    void setReload(Reload reload);

    // The add dialog, for the host's "Add Maintenance" button (and Ctrl+N).
    QCoro::Task<> addRecord();
    // The status sheet and the edit dialog of one loaded record.
    QCoro::Task<> showStatus(QString recordId);
    QCoro::Task<> editRecord(QString recordId);
    // Asks "Delete record?" and deletes on Delete.
    QCoro::Task<> deleteRecord(QString recordId);

    QList<MaintenanceCard *> cards() const;
    // The status sheet or form open now, for tests and the host; null when none.
    QWidget *openSheet() const { return m_sheet; }

Q_SIGNALS:
    // A record or the vehicle's columns were written; the host reloads what it shows.
    void changed();
    // A text for the host's message bar ("Failed: " texts come with error = true).
    void messageRequested(const QString &text, bool error);

private:
    void rebuild();
    QWidget *overviewCard();
    QCoro::Task<> afterChange(QString message);
    QCoro::Task<> removeRecord(QString recordId, QString failurePrefix);
    QCoro::Task<> runSheetAction(QPointer<QWidget> sheet, std::function<QCoro::Task<>()> action, QString message);
    std::optional<MaintenanceRecord> recordOf(const QString &id) const;

    QString m_vehicleId;
    std::optional<Vehicle> m_vehicle;
    QList<MaintenanceRecord> m_records;
    Reload m_reload;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_content = nullptr;
    QPointer<QWidget> m_sheet;
    quint64 m_generation = 0;
};

} // namespace kestrel
