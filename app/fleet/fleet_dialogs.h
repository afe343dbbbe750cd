#pragma once

#include "app/back_office/team/team_member.h"
#include "app/ui/form_dialog.h"

#include <QCoroTask>
#include <QDate>
#include <QDialog>
#include <QPointer>

#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kestrel {

// What the Add Vehicle dialog hands back: numbers already read, blanks as the columns' absence.
struct NewVehicleInput {
    QString registration;
    std::optional<QString> make;
    std::optional<QString> model;
    std::optional<QString> vehicleType;
    int odometer = 0;
    std::optional<QString> vin;
    std::optional<QString> color;
    std::optional<int> year;
    QString fuelType = QStringLiteral("diesel");
    std::optional<double> tankCapacityLitres;
    std::optional<int> serviceOdoLimit;
};

class AddVehicleDialog : public FormDialog {
    Q_OBJECT
public:
    explicit AddVehicleDialog(QWidget *parent = nullptr);

    QLineEdit *field(const QString &key) const;
    QComboBox *fuelTypeBox() const { return m_fuelType; }
    // The error shown under a field, empty when none.
    QString fieldError(const QString &key) const;
    std::optional<NewVehicleInput> result() const { return m_result; }

private:
    void submit();

    QComboBox *m_fuelType;
    std::optional<NewVehicleInput> m_result;
};

// The team's active members to pick a driver from; the answer is a member id, or "__unassign__".
class AssignDriverDialog : public FormDialog {
    Q_OBJECT
public:
    AssignDriverDialog(const QString &registration, const std::optional<QString> &currentDriverId,
                       const QList<TeamMember> &members, QWidget *parent = nullptr);
    static const QString kUnassign;
};

struct ServiceBookingInput {
    QString maintenanceType;
    QString description;
    std::optional<QString> vendor;
    std::optional<QDate> bookingDate;
};

// Books a service for a vehicle whose service date or odometer reading is due.
class ServiceBookingDialog : public FormDialog {
    Q_OBJECT
public:
    ServiceBookingDialog(const QString &title, const QString &dateText, bool overdue, QWidget *parent = nullptr);

    ServiceBookingInput input() const;
    QComboBox *typeBox() const { return m_type; }
    QLineEdit *descriptionField() const { return m_description; }
    QLineEdit *vendorField() const { return m_vendor; }
    QPushButton *dateButton() const { return m_dateButton; }
    void setBookingDate(QDate date);
    void setSaving(bool saving);
    // The picker's bounds for a given today.
    static std::array<QDate, 3> pickerBounds(QDate today);

Q_SIGNALS:
    void viewVehicleRequested();

private:
    QComboBox *m_type;
    QLineEdit *m_description;
    QLineEdit *m_vendor;
    QPushButton *m_dateButton;
    QPushButton *m_cancel;
    std::optional<QDate> m_date;
};

// Records a renewed licence or insurance expiry date.
class ExpiryUpdateDialog : public FormDialog {
    Q_OBJECT
public:
    ExpiryUpdateDialog(const QString &title, const QString &dateText, bool overdue, const QString &alertType,
                       QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QString column() const { return m_column; }
    std::optional<QDate> newDate() const { return m_date; }
    QPushButton *dateButton() const { return m_dateButton; }
    void setNewDate(QDate date);
    void setSaving(bool saving);
    static std::array<QDate, 3> pickerBounds(QDate today);

Q_SIGNALS:
    void viewVehicleRequested();

private:
    void refreshConfirm();

    QString m_label;
    QString m_column;
    QPushButton *m_dateButton;
    QPushButton *m_cancel;
    std::optional<QDate> m_date;
    bool m_saving = false;
};

} // namespace kestrel

Q_DECLARE_METATYPE(kestrel::NewVehicleInput)
