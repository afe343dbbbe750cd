/*
 * Sends back requests from three shortcuts and the mouse's back button through handleBack. The
 * first press stores its time in m_lastPress and shows the hint; a second one in time emits
 * exitRequested and closes the window. The stored time alone decides, while the timer only hides
 * the hint.
 */
#include "app/shell/double_back_exit_scope.h"

#include "app/core/clock.h"

#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrel {

DoubleBackExitScope::DoubleBackExitScope(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_hint(new QLabel(QStringLiteral("Tap back again to exit"), this))
    , m_hintTimer(new QTimer(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);

    for (const QKeySequence &key :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Back)}) {
        auto *shortcut = new QShortcut(key, this);
        // The shortcuts work while the focus is on this widget or inside it, so other parts of the
        // window keep their own keys.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &DoubleBackExitScope::handleBack);
    }

    m_hint->setObjectName(QStringLiteral("backExitHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setStyleSheet(QStringLiteral("#backExitHint { font-family: 'Inter'; font-size: 14px; color: white;"
                                         " background: #1E293B; border-radius: 8px; padding: 12px 20px; }"));
    m_hint->hide();
    m_hintTimer->setSingleShot(true);
    m_hintTimer->setInterval(static_cast<int>(kWindowMs));
    connect(m_hintTimer, &QTimer::timeout, m_hint, &QWidget::hide);
}

bool DoubleBackExitScope::isHintShown() const
{
    // isHidden gives the hint's own state, even while the scope itself is not on screen.
    return !m_hint->isHidden();
}

void DoubleBackExitScope::handleBack()
{
    const QDateTime now = Clock::now();
    // A gap of exactly 2 seconds counts as a new first press.
    if (!m_lastPress || m_lastPress->msecsTo(now) >= kWindowMs) {
        // A late press opens a new window of its own: after presses at 0 and 2500 ms, one at 4000
        // ms exits.
        m_lastPress = now;
        showHint();
        return;
    }
    Q_EMIT exitRequested();
    if (QWidget *top = window(); top && top != this)
        top->close();
    else
        close();
}

void DoubleBackExitScope::showHint()
{
    // One hint at a time: a new press replaces the one on screen.
    m_hint->hide();
    m_hint->adjustSize();
    placeHint();
    m_hint->show();
    m_hint->raise();
    // Starting a running timer restarts it, so the hint stays its full time after the latest
    // press.
    m_hintTimer->start();
}

void DoubleBackExitScope::placeHint()
{
    // The hint is in no layout, so it is centred by hand, 24 pixels above the bottom, and again
    // after each resize.
    const QSize size = m_hint->sizeHint();
    m_hint->setGeometry((width() - size.width()) / 2, height() - size.height() - 24, size.width(), size.height());
}

void DoubleBackExitScope::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton) {
        event->accept();
        handleBack();
        return;
    }
    QWidget::mousePressEvent(event);
}

void DoubleBackExitScope::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeHint();
}

} // namespace kestrel
