#pragma once

#include "app/home/dashboard/dashboard_figures.h"

#include <QCoroTask>
#include <QWidget>

class QStackedLayout;

namespace kestrel {

class WindowsDashboardBody;

// The owner's home page: loads the company's figures, shows a spinner while a load it started with
// one runs, reloads quietly on every refresh ping (pings during a pass give one more pass) and
// follows the company settings without a reload. A failed load keeps the figures and says so once
// until a load succeeds again.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardScreen(QWidget *parent = nullptr);

    // Never fails.
    QCoro::Task<> loadData(bool showSpinner = true);

    bool isLoading() const { return m_loading; }
    bool isRefreshing() const { return m_refreshing; }
    int loadsStarted() const { return m_loadsStarted; }
    int loadsFinished() const { return m_loadsFinished; }
    const DashboardFigures &figures() const { return m_figures; }
    WindowsDashboardBody *body() const { return m_body; }

private:
    void scheduleRefresh();
    QCoro::Task<> runRefreshLoop();
    void setLoading(bool loading);
    void showBody();

    QStackedLayout *m_stack;
    QWidget *m_spinner;
    WindowsDashboardBody *m_body;
    DashboardFigures m_figures;
    bool m_loading = true;
    bool m_refreshing = false;
    bool m_refreshPending = false;
    bool m_failureShown = false;
    int m_loadsStarted = 0;
    int m_loadsFinished = 0;
    // The newest load whose figures are shown; an older one finishing later leaves them.
    quint64 m_generation = 0;
    quint64 m_shownGeneration = 0;
};

} // namespace kestrel
