#pragma once

#include "app/ui/kt_button.h"

class QTimer;

namespace kestrel {

// A KTButton whose action is withheld while its flow (or one sharing its flag) runs, and which may
// show a small turning ring in place of its icon meanwhile.
class BusyButton : public KTButton {
    Q_OBJECT
public:
    BusyButton(const QString &label, KTButtonOptions options, QWidget *parent = nullptr);

    // `blocked`: disabled; `spinning`: the ring in place of the icon.
    void setBusy(bool blocked, bool spinning);
    bool isSpinning() const { return m_spinning; }
    // Outlined in the danger red, for the actions that cannot be undone.
    void setDanger();

protected:
    void changeEvent(QEvent *event) override;

private:
    void paintRing();
    void paintDangerIcon();
    QColor inkColour() const;

    Action m_idleAction;
    QString m_iconName;
    bool m_spinning = false;
    bool m_danger = false;
    int m_angle = 0;
    QTimer *m_spin;
};

} // namespace kestrel
