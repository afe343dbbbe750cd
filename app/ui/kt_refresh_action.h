#pragma once

#include <QCoroTask>
#include <QPushButton>

#include <functional>

class QTimer;

namespace kestrel {

// The refresh button of a title bar: a refresh icon, or a turning arc while the refresh runs.
// Presses while busy are ignored, so at most one refresh runs per control.
class KtRefreshAction : public QPushButton {
    Q_OBJECT
public:
    using Refresh = std::function<QCoro::Task<>()>;

    explicit KtRefreshAction(Refresh refresh, const QString &tooltip = QStringLiteral("Refresh"),
                             QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    // One refresh: busy while it runs, cleared when it ends, normally or not; a failure reaches the
    // awaiting caller. A press starts it without waiting and shows its failure in a message bar.
    QCoro::Task<> refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshFromPress();
    void setBusy(bool busy);

    Refresh m_refresh;
    bool m_busy = false;
    QTimer *m_spin;
    int m_angle = 0;
};

} // namespace kestrel
