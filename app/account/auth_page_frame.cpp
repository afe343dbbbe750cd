/*
 * Lays out the shared page: a fixed title bar over a scroll area whose content centres one
 * width-limited column. The constructor builds the whole tree, and later calls only add to it or
 * adjust it. Refresh and navigation both look up the router from the frame itself and do nothing
 * when none is found.
 */
#include "app/account/auth_page_frame.h"

#include "app/ui/app_colors.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/kt_refresh_action.h"
#include "app/shell/router_view.h"
#include "platform/router/router.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrel {

AuthPageFrame::AuthPageFrame(int maxColumnWidth, QWidget *parent)
    : QWidget(parent)
    , m_titleBar(new QWidget(this))
    , m_titleRow(new QHBoxLayout(m_titleBar))
    , m_columnWidget(new QWidget)
    , m_column(new QVBoxLayout(m_columnWidget))
{
    m_titleRow->setContentsMargins(12, 10, 12, 0);
    m_titleRow->setSpacing(4);
    // The stretch keeps the two ends apart: the back button is inserted before it at index 0, the
    // refresh action is appended after it.
    m_titleRow->addStretch(1);
    m_titleBar->setFixedHeight(56);

    m_columnWidget->setMaximumWidth(maxColumnWidth);
    m_columnWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column->setContentsMargins(24, 0, 24, 0);
    m_column->setSpacing(0);

    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 8, 0, 32);
    // One part of the spare height goes above the column and two below, so 300 spare pixels split
    // into 100 and 200.
    rows->addStretch(1);
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    // The large stretch gives the column nearly all the width until it meets its maximum. On a
    // page 1000 wide with a limit of 496, the side stretches share the remaining 504, about 252
    // each.
    centred->addWidget(m_columnWidget, 100);
    centred->addStretch(1);
    rows->addLayout(centred);
    rows->addStretch(2);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(m_titleBar);
    page->addWidget(scroll, 1);
}

void AuthPageFrame::setColumnMargins(int side)
{
    m_column->setContentsMargins(side, 0, side, 0);
}

QVBoxLayout *AuthPageFrame::addView()
{
    auto *view = new QWidget(m_columnWidget);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_column->addWidget(view);
    return column;
}

KtIconButton *AuthPageFrame::addBackButton(const QString &icon, std::function<void()> action)
{
    auto *back = new KtIconButton(icon, tr("Back"), m_titleBar);
    back->setIconColour(AppColors::ink());
    // The action is called unchecked, so it must not be empty.
    connect(back, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    m_titleRow->insertWidget(0, back);
    return back;
}

KtRefreshAction *AuthPageFrame::addRefreshAction()
{
    // The frame may be gone when the refresh runs. The pointer is read only before the await,
    // since a lambda's captures belong to the closure and not to the coroutine.
    QPointer<AuthPageFrame> self(this);
    auto *refresh = new KtRefreshAction([self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        if (router::Router *router = RouterView::routerFor(self))
            co_await router->refreshAsync();
    });
    m_titleRow->addWidget(refresh);
    return refresh;
}

void AuthPageFrame::setTitleBarVisible(bool visible)
{
    m_titleBar->setVisible(visible);
}

void AuthPageFrame::navigate(const QString &location) const
{
    if (router::Router *router = RouterView::routerFor(this))
        router->go(location);
}

void AuthPageFrame::paintEvent(QPaintEvent *)
{
    // Painted rather than styled, so a change of preset shows at the next repaint.
    QPainter(this).fillRect(rect(), AppColors::surfaceBg());
}

} // namespace kestrel
