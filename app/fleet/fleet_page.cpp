/*
 * Lays out a title row over a stack that shows either a progress indicator or the current body.
 * setBody() and setLoading() may come in either order: both choose the visible widget from
 * m_loading and m_body, so a body set during a load stays hidden until loading ends. F5 clicks the
 * refresh button, so key and mouse take the same path.
 */
#include "app/fleet/fleet_page.h"

#include "app/shell/router_view.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/kt_message_bar.h"
#include "platform/router/router.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kestrel {

FleetPage::FleetPage(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_titleRow(new QHBoxLayout)
    , m_title(new QLabel(title, this))
    , m_subtitle(new QLabel(this))
    , m_stack(new QStackedLayout)
{
    m_title->setObjectName(QStringLiteral("pageTitle"));
    AppTextStyles::apply(*m_title, TextRole::PageHeading);
    m_subtitle->setObjectName(QStringLiteral("pageSubtitle"));
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted().name()));
    m_subtitle->hide();
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    m_titleRow->addLayout(titles);
    // The stretch pushes whatever is added to the row later, refresh and other actions, to the
    // right edge in the order of the calls.
    m_titleRow->addStretch(1);
    m_titleRow->setSpacing(8);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(24, 16, 24, 0);
    page->setSpacing(12);
    page->addLayout(m_titleRow);

    m_spinner = new QWidget(this);
    auto *spinnerLayout = new QVBoxLayout(m_spinner);
    auto *spinner = new QProgressBar(m_spinner);
    spinner->setObjectName(QStringLiteral("loadingIndicator"));
    // A minimum and maximum of 0 turn the bar into a moving busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_spinner);
    page->addLayout(m_stack, 1);

    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // Limits F5 to keyboard focus inside this page, so it does not compete with shortcuts
    // elsewhere in the window.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] {
        // m_refresh is null until addRefresh() is called, and a running refresh is not started
        // again.
        if (m_refresh && !m_refresh->isBusy())
            m_refresh->click();
    });
}

KtRefreshAction *FleetPage::addRefresh(KtRefreshAction::Refresh refresh)
{
    m_refresh = new KtRefreshAction(std::move(refresh), QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("refreshAction"));
    m_titleRow->addWidget(m_refresh);
    return m_refresh;
}

void FleetPage::addTitleAction(QWidget *action)
{
    action->setParent(this);
    m_titleRow->addWidget(action);
}

void FleetPage::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void FleetPage::setBody(QWidget *body)
{
    // The page disposes of the old body, so pass a different widget each time. deleteLater() lets
    // a handler running inside the old body return first.
    if (m_body) {
        m_stack->removeWidget(m_body);
        m_body->deleteLater();
    }
    m_body = body;
    m_stack->addWidget(body);
    m_stack->setCurrentWidget(m_loading ? m_spinner : body);
}

void FleetPage::setLoading(bool loading)
{
    m_loading = loading;
    // Without a body the indicator stays, even after loading ends.
    m_stack->setCurrentWidget(loading || !m_body ? m_spinner : m_body);
}

QString FleetPage::title() const
{
    return m_title->text();
}

QString FleetPage::subtitle() const
{
    return m_subtitle->text();
}

void FleetPage::navigate(const QString &location) const
{
    // When no router is found the call does nothing.
    if (router::Router *router = RouterView::routerFor(this))
        router->go(location);
}

void FleetPage::showMessage(const QString &text, bool error, std::chrono::milliseconds duration)
{
    KtMessageBar::showMessage(this, text, error ? KtMessageBar::Tone::Error : KtMessageBar::Tone::Neutral, duration);
}

void FleetPage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppColors::surfaceBg());
}

} // namespace kestrel
