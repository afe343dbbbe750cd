/*
 * Lays out a title row above a QStackedLayout that shows one widget at a time: the spinner box or
 * the body. setBody and setLoading each work out the visible one from m_loading and m_body, so a
 * screen may call them in either order. Buttons join the title row as they are added, so the order
 * of the calls is their order on screen, except that the back arrow goes in front.
 */
#include "app/back_office/ui/back_office_page.h"

#include "app/core/detach.h"
#include "app/shell/router_view.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/kt_icon_button.h"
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

BackOfficePage::BackOfficePage(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 0);
    layout->setSpacing(12);
    m_titleRow = new QHBoxLayout;
    m_titleRow->setSpacing(8);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    AppTextStyles::apply(*m_title, TextRole::PageHeading);
    m_titleRow->addWidget(m_title);
    // The stretch pushes widgets appended later to the right edge.
    m_titleRow->addStretch();
    layout->addLayout(m_titleRow);

    m_stack = new QStackedLayout;
    auto *spinnerBox = new QWidget(this);
    auto *spinnerLayout = new QVBoxLayout(spinnerBox);
    auto *spinner = new QProgressBar(spinnerBox);
    spinner->setObjectName(QStringLiteral("loadingIndicator"));
    // An equal minimum and maximum of 0 makes the bar run as a busy indicator without a
    // percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_spinner = spinnerBox;
    m_stack->addWidget(m_spinner);
    layout->addLayout(m_stack, 1);

    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 fires only while the focus is in this page or its children, so other widgets in the same
    // window don't trigger it.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] {
        // Clicking the button gives F5 the same path as the mouse. The key does nothing before
        // addRefresh or while a refresh is running.
        if (m_refresh && !m_refresh->isBusy())
            m_refresh->click();
    });
}

void BackOfficePage::addBackArrow(const QString &location)
{
    auto *back = new KtIconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), this);
    back->setObjectName(QStringLiteral("backButton"));
    connect(back, &QPushButton::clicked, this, [this, location] { navigate(location); });
    // Index 0 puts the arrow before the title.
    m_titleRow->insertWidget(0, back);
}

KtRefreshAction *BackOfficePage::addRefresh(KtRefreshAction::Refresh refresh)
{
    m_refresh = new KtRefreshAction(std::move(refresh), QStringLiteral("Refresh"), this);
    m_titleRow->addWidget(m_refresh);
    return m_refresh;
}

void BackOfficePage::addTitleAction(QWidget *action)
{
    action->setParent(this);
    m_titleRow->addWidget(action);
}

void BackOfficePage::setBody(QWidget *body)
{
    if (m_body) {
        m_stack->removeWidget(m_body);
        // removeWidget only takes the old body out of the layout. Deleting it later lets a handler
        // of that body, which may have led to this call, finish first.
        m_body->deleteLater();
    }
    m_body = body;
    m_stack->addWidget(body);
    // A body that arrives during loading stays hidden until setLoading(false).
    m_stack->setCurrentWidget(m_loading ? m_spinner : body);
}

void BackOfficePage::setLoading(bool loading)
{
    m_loading = loading;
    m_stack->setCurrentWidget(loading || !m_body ? m_spinner : m_body);
}

void BackOfficePage::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString BackOfficePage::title() const
{
    return m_title->text();
}

void BackOfficePage::navigate(const QString &location) const
{
    // Without a router for this widget the call does nothing.
    if (router::Router *router = RouterView::routerFor(this))
        router->go(location);
}

void BackOfficePage::showMessage(const QString &text, bool error)
{
    KtMessageBar::showMessage(this, text, error ? KtMessageBar::Tone::Error : KtMessageBar::Tone::Neutral);
}

void BackOfficePage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppColors::surfaceBg());
}

} // namespace kestrel
