/*
 * Provides a text button whose icon is either a Material symbol or a turning ring. setBusy
 * switches the text, cursor and timer, and refreshIcon picks the icon from m_busy. Timer ticks and
 * style changes also go through refreshIcon, because the icon is a finished picture with its
 * colour already drawn in.
 */
#include "app/ui/kt_text_button.h"

#include "app/ui/app_colors.h"
#include "app/ui/busy_ring.h"
#include "app/ui/material_icon.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

namespace kestrel {

namespace {

constexpr int kIconSide = 18;

} // namespace

KtTextButton::KtTextButton(const QString &label, KtTextButtonOptions options, QWidget *parent)
    : QPushButton(label, parent)
    , m_action(std::move(options.action))
    , m_label(label)
    , m_icon(options.icon)
    , m_muted(options.muted)
    , m_spin(new QTimer(this))
{
    setProperty("ktVariant", QStringLiteral("text"));
    if (m_muted)
        setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(AppColors::muted().name()));
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(kIconSide, kIconSide));
    m_spin->setInterval(16);
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 8) % 360;
        refreshIcon();
    });
    // The button is not disabled while busy, so clicks still arrive here and have to be turned
    // away.
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_busy)
            return;
        // Copied first: the action may delete the button.
        if (const Action copy = m_action)
            copy();
    });
    refreshIcon();
}

void KtTextButton::setBusy(bool busy, const QString &busyLabel)
{
    m_busy = busy;
    // m_label keeps the normal text, since setText overwrites what the button shows. An empty busy
    // label leaves the normal one in place.
    setText(busy && !busyLabel.isEmpty() ? busyLabel : m_label);
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    if (busy)
        m_spin->start();
    else
        m_spin->stop();
    refreshIcon();
}

void KtTextButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // The colours may have changed with the style, so the icon is drawn again in the current one.
    if (event->type() == QEvent::StyleChange)
        refreshIcon();
}

QColor KtTextButton::labelColour() const
{
    return m_muted ? AppColors::muted() : AppColors::primary();
}

void KtTextButton::refreshIcon()
{
    if (!m_busy) {
        setIcon(m_icon.isEmpty() ? QIcon() : MaterialIcon::icon(m_icon, labelColour(), kIconSide));
        return;
    }
    setIcon(BusyRing::icon(kIconSide, labelColour(), m_angle, devicePixelRatioF()));
}

} // namespace kestrel
