#pragma once

#include "app/fleet/fleet_status.h"
#include "app/fleet/maintenance_record.h"
#include "app/ui/form_dialog.h"

#include <QList>

class QLabel;
class QPushButton;

namespace kestrel {

// One record and where it stands in the flow: its badges and notes, the stepper, a button for every
// later step (steps may be skipped), "Cancel record" while it is open, and "Delete". The steps are
// worked out once, from the record as it was opened. The host does the work and calls setBusy(),
// showFailure() or closes the dialog.
class MaintenanceStatusDialog : public FormDialog {
    Q_OBJECT
public:
    explicit MaintenanceStatusDialog(MaintenanceRecord record, QWidget *parent = nullptr);

    const MaintenanceRecord &record() const { return m_record; }
    const QList<MaintenanceStatus> &nextSteps() const { return m_next; }
    QList<QPushButton *> advanceButtons() const { return m_advance; }
    QPushButton *cancelRecordButton() const { return m_cancelRecord; }
    QPushButton *deleteButton() const { return m_delete; }
    QStringList badgeTexts() const { return m_badges; }
    QString failureText() const;

    void setBusy(bool busy);
    void showFailure(const QString &text);

Q_SIGNALS:
    void advanceRequested(kestrel::MaintenanceStatus status);
    void cancelRequested();
    void deleteRequested();
    void editRequested();

private:
    MaintenanceRecord m_record;
    QList<MaintenanceStatus> m_next;
    QList<QPushButton *> m_advance;
    QPushButton *m_cancelRecord = nullptr;
    QPushButton *m_delete = nullptr;
    QLabel *m_failure;
    QStringList m_badges;
};

} // namespace kestrel
