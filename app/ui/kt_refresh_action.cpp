/*
 * Runs a caller-supplied coroutine from a button and shows a turning ring while it is under way. A
 * press goes through refreshFromPress, which wraps refresh() in a guarded action and detaches it;
 * other code can await refresh() directly. Both paths share m_busy, which blocks a second run and
 * decides what paintEvent draws.
 */
#include "app/ui/kt_refresh_action.h"

#include "app/core/detach.h"
#include "app/core/screen_action.h"
#include "app/ui/app_colors.h"
#include "app/ui/busy_ring.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/material_icon.h"

#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

namespace kestrel {

KtRefreshAction::KtRefreshAction(Refresh refresh, const QString &tooltip, QWidget *parent)
    : QPushButton(parent)
    , m_refresh(std::move(refresh))
    , m_spin(new QTimer(this))
{
    setToolTip(tooltip);
    setProperty("ktVariant", QStringLiteral("icon"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(36, 36);
    m_spin->setInterval(16);
    // Eight degrees every 16 ms makes a full turn in 45 ticks, about 0.72 seconds.
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 8) % 360;
        update();
    });
    connect(this, &QPushButton::clicked, this, &KtRefreshAction::refreshFromPress);
}

QCoro::Task<> KtRefreshAction::refresh()
{
    if (m_busy || !m_refresh)
        co_return;
    // The button may be destroyed while the coroutine is suspended. The guarded pointer then turns
    // null and the clean-up skips it.
    QPointer<KtRefreshAction> self(this);
    setBusy(true);
    // Runs when the coroutine ends by return or by exception, so a failed refresh doesn't leave
    // the button busy.
    const auto clear = qScopeGuard([self] {
        if (self)
            self->setBusy(false);
    });
    // The copy lives in the coroutine's own frame, so the callable and its captures outlast the
    // button if it is deleted during the wait.
    const Refresh refresh = m_refresh;
    co_await refresh();
}

void KtRefreshAction::refreshFromPress()
{
    // refresh() keeps the busy state itself; a failure nobody else caught is told to the user here.
    const ScreenHooks hooks{.showError = [this](const QString &sentence) {
        KtMessageBar::showMessage(this, sentence, KtMessageBar::Tone::Error);
    }};
    detach(guardedAction(this, hooks, [this](ActionScope &action) -> QCoro::Task<> { co_await action.step(refresh()); }),
           this);
}

void KtRefreshAction::setBusy(bool busy)
{
    m_busy = busy;
    if (busy)
        m_spin->start();
    else
        m_spin->stop();
    update();
}

void KtRefreshAction::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 36 pixel button leaves a box of 20 for the icon; the ring is inset by 2 more, to 16.
    const QRectF box = QRectF(rect()).adjusted(8, 8, -8, -8);
    if (m_busy) {
        BusyRing::paint(painter, box.adjusted(2, 2, -2, -2), AppColors::primary(), m_angle, 2.2);
    } else {
        MaterialIcon::paint(painter, box, QStringLiteral("refresh"), AppColors::slate());
    }
}

} // namespace kestrel
