/*
 * Runs the home page by switching between a spinner page and the body, and by feeding the body
 * from two sources: the company settings and the figures last loaded. Visible loads and quiet
 * refreshes share one coroutine, which numbers each load so that overlapping ones cannot put older
 * figures over newer ones. Refresh pings pass through a loop that runs one quiet load at a time.
 * Members are used after a wait only once the screen is known to still exist.
 */
#include "app/home/dashboard/dashboard_screen.h"

#include "app/core/clock.h"
#include "app/core/dashboard_refresh.h"
#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/home/dashboard/dashboard_service.h"
#include "app/home/dashboard/windows_dashboard_body.h"
#include "app/settings/settings_notifier.h"
#include "app/settings/settings_provider.h"
#include "app/ui/app_colors.h"
#include "app/ui/kt_message_bar.h"

#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kestrel {

namespace {

class SurfacePage : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), AppColors::surfaceBg()); }
};

} // namespace

DashboardScreen::DashboardScreen(QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_spinner(new SurfacePage(this))
    , m_body(new WindowsDashboardBody(this))
{
    setObjectName(QStringLiteral("dashboardScreen"));
    auto *spinnerLayout = new QVBoxLayout(m_spinner);
    auto *spinner = new QProgressBar(m_spinner);
    spinner->setObjectName(QStringLiteral("loadingIndicator"));
    // An equal minimum and maximum make the bar a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_spinner);
    m_stack->addWidget(m_body);
    m_stack->setCurrentWidget(m_spinner);

    connect(m_body, &WindowsDashboardBody::refreshRequested, this, [this] { detach(loadData(), this); });
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // The landing page: F5 works wherever the focus sits in the window, the rail included.
    f5->setContext(Qt::WindowShortcut);
    connect(f5, &QShortcut::activated, this, [this] {
        // Ignored while the page is marked as loading. A quiet refresh does not set that mark, so
        // F5 can overlap one, and the load numbers settle which figures stay.
        if (!m_loading)
            detach(loadData(), this);
    });
    // Funds, the company name and the VAT flag show at once, without a reload.
    connect(&settingsProvider(), &SettingsNotifier::changed, this, &DashboardScreen::showBody);

    // Gives the body the settings and zero figures first, so it has inputs even if the first load
    // fails.
    showBody();
    detach(loadData(), this);
    DashboardRefresh::listen(this, [this](const QString &) { scheduleRefresh(); });
}

void DashboardScreen::setLoading(bool loading)
{
    m_loading = loading;
    m_stack->setCurrentWidget(loading ? m_spinner : static_cast<QWidget *>(m_body));
}

void DashboardScreen::showBody()
{
    const CompanySettings &settings = settingsProvider().state();
    DashboardBodyInputs inputs;
    inputs.companyName = settings.companyName;
    inputs.initialBalanceLocked = settings.initialBalanceLocked;
    inputs.vatRegistered = settings.isVatRegistered;
    inputs.funds = settings.startingBalance + settings.cashDeposit;
    inputs.figures = m_figures;
    // The greeting and the date come from one reading of the clock in the local zone, so they
    // cannot disagree around midnight.
    const QDateTime now = Clock::now().toTimeZone(Clock::localZone());
    inputs.greeting = DashboardFigures::greeting(now.time());
    inputs.today = now.date();
    m_body->setInputs(inputs);
}

QCoro::Task<> DashboardScreen::loadData(bool showSpinner)
{
    // The screen may be destroyed while the load is awaited; this pointer then turns null, and no
    // member may be touched before it is checked.
    QPointer<DashboardScreen> self(this);
    const quint64 mine = ++m_generation;
    ++m_loadsStarted;
    if (showSpinner)
        setLoading(true);
    std::optional<DashboardFigures> figures;
    std::exception_ptr failure;
    try {
        figures = co_await DashboardService::loadFigures();
    } catch (...) {
        // Held instead of reported here, so that the check for a destroyed screen comes first.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    ++m_loadsFinished;
    if (failure) {
        // Once per streak: the quiet passes of a backend that stays away must not repeat it.
        if (!m_failureShown)
            KtMessageBar::showMessage(this, ErrorHelper::message(failure), KtMessageBar::Tone::Error);
        m_failureShown = true;
    } else {
        m_failureShown = false;
        // If loads 1 and 2 overlap and 2 succeeds first, the shown number becomes 2 and load 1 is
        // dropped when it ends. If 2 fails, the number stays lower and 1 can still be shown.
        if (figures && mine > m_shownGeneration) {
            m_shownGeneration = mine;
            m_figures = std::move(*figures);
        }
        showBody();
    }
    // Reached after success and failure alike, so a failed load also uncovers the body with the
    // figures it had.
    setLoading(false);
}

void DashboardScreen::scheduleRefresh()
{
    if (m_refreshing) {
        m_refreshPending = true;
        return;
    }
    detach(runRefreshLoop(), this);
}

QCoro::Task<> DashboardScreen::runRefreshLoop()
{
    QPointer<DashboardScreen> self(this);
    m_refreshing = true;
    do {
        // Cleared before the load, not after it, so that a ping arriving during the wait is still
        // set when the loop condition reads it.
        m_refreshPending = false;
        co_await loadData(false);
        // The loop condition reads a member, so a destroyed screen must end the coroutine here.
        if (!self)
            co_return;
    } while (m_refreshPending);
    m_refreshing = false;
}

} // namespace kestrel
