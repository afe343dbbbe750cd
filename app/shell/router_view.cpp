/*
 * Keeps one widget per entry of the router's stack and shows the last entry's widget. Each change
 * signal from the router leads to sync, which builds the missing pages, drops those whose entries
 * are gone and raises the top one. Back keys and the mouse's back button go to the router, whose
 * change then returns here through the same signal.
 */
#include "app/shell/router_view.h"

#include "app/shell/route_error_page.h"
#include "platform/router/router.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>
#include <QStackedLayout>

#include <exception>
#include <ranges>
#include <stdexcept>

namespace kestrel {

namespace {

// Takes ownership of what a builder returned: anything that is not a widget is deleted before the
// throw. A null result also ends in the throw, as deleting null does nothing.
QWidget *asWidget(QObject *built)
{
    if (auto *widget = qobject_cast<QWidget *>(built))
        return widget;
    delete built;
    throw std::runtime_error("the route's builder made no widget");
}

} // namespace

RouterView::RouterView(router::Router &router, QWidget *parent)
    : QWidget(parent)
    , m_router(router)
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("routerView"));
    setFocusPolicy(Qt::StrongFocus);
    m_stack->setContentsMargins(0, 0, 0, 0);
    connect(&m_router, &router::Router::changed, this, &RouterView::sync);
    sync();
}

QWidget *RouterView::currentPage() const
{
    return m_stack->currentWidget();
}

void RouterView::handleBack()
{
    if (m_router.canPop())
        m_router.pop();
    else
        Q_EMIT backUnhandled();
}

router::Router *RouterView::routerFor(const QWidget *widget)
{
    // The search starts at the widget itself and climbs, so with nested views the innermost one
    // wins.
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        if (auto *view = qobject_cast<const RouterView *>(at))
            return &view->m_router;
    }
    return nullptr;
}

void RouterView::keyPressEvent(QKeyEvent *event)
{
    // Esc counts only without modifiers and Left only with Alt alone; other combinations go on to
    // the base class. A key pressed in a child arrives here only if the child left it unaccepted.
    const bool escape = event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
    const bool altLeft = event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier;
    if (escape || altLeft || event->key() == Qt::Key_Back) {
        event->accept();
        handleBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RouterView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton) {
        event->accept();
        handleBack();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Pages are matched by entry id, not by position. If the stack goes from ids 1, 2 to 1, 3, page 1
// is reused with its state, page 3 is built and page 2 is removed.
void RouterView::sync()
{
    QSet<quint64> live;
    QWidget *top = nullptr;
    for (const router::RouterEntry &entry : m_router.stack()) {
        live.insert(entry.id);
        QPointer<QWidget> &page = m_pages[entry.id];
        // The guarded pointer is null for a new id and also for a page destroyed elsewhere, so
        // both cases build one.
        if (!page) {
            page = buildPage(entry);
            m_stack->addWidget(page);
        }
        top = page;
    }
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        if (live.contains(it.key())) {
            ++it;
            continue;
        }
        // Later: the navigation may have started from a slot of this very page.
        if (QWidget *gone = it.value()) {
            m_stack->removeWidget(gone);
            gone->hide();
            gone->deleteLater();
        }
        it = m_pages.erase(it);
    }
    m_stack->setCurrentWidget(top);
    // Key events reach this view only while focus is inside it, so it takes focus when the focused
    // widget went away or lies outside.
    if (!isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

QWidget *RouterView::buildPage(const router::RouterEntry &entry)
{
    if (entry.failed()) {
        auto *page = new RouteErrorPage(entry.error);
        connect(page, &RouteErrorPage::homeRequested, this, [this] { m_router.go(m_homeLocation); });
        return page;
    }
    QWidget *page = nullptr;
    try {
        const auto &chain = entry.match->chain;
        page = asWidget(entry.match->leaf().builder()(entry.state));
        // The leaf is built first and then wrapped from the end of the chain to its start, so a
        // chain of shell A, shell B and leaf gives A around B around the leaf.
        for (const router::Route *route : std::views::reverse(chain)) {
            if (route->isShell())
                page = asWidget(route->shellBuilder()(entry.state, page));
        }
        return page;
    } catch (const std::exception &error) {
        qDebug() << "Route failed:" << entry.state.location << error.what();
        // When a later shell throws, this still points to the last finished widget. Without a
        // parent nothing else would delete it; with one, the parent owns it.
        if (page && !page->parent())
            delete page;
        return new RouteErrorPage(QStringLiteral("%1: %2").arg(entry.state.location, QString::fromUtf8(error.what())));
    }
}

} // namespace kestrel
