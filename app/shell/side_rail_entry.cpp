/*
 * Draws a rail row entirely by hand from two levels between 0 and 1, one for active and one for
 * hover. State changes do not paint directly: they start an animation whose ticks store the level
 * and request a repaint, and paintEvent() turns the levels into opacities and colours. The
 * Settings style runs through the same steps but leaves out the border and the lit icon, label and
 * dot.
 */
#include "app/shell/side_rail_entry.h"

#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/material_icon.h"
#include "app/shell/shell_destinations.h"

#include <QPainter>
#include <QVariantAnimation>

namespace kestrel {

namespace {

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

// Moves each channel, alpha included, in a straight line: t = 0 gives from, t = 1 gives to. The
// caller keeps t within 0 to 1.
QColor blend(const QColor &from, const QColor &to, qreal t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t,
                            from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

} // namespace

SideRailEntry::SideRailEntry(QString path, QString icon, const QString &label, Style style, QWidget *parent)
    : QAbstractButton(parent)
    , m_path(std::move(path))
    , m_icon(ShellDestinations::glyph(icon))
    , m_style(style)
    , m_activeAnimation(new QVariantAnimation(this))
    , m_hoverAnimation(new QVariantAnimation(this))
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // The row can be reached with the Tab key, but a mouse click does not take the keyboard focus.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (QVariantAnimation *animation : {m_activeAnimation, m_hoverAnimation}) {
        animation->setDuration(kAnimationMs);
        animation->setEasingCurve(QEasingCurve::OutCubic);
    }
    connect(m_activeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_activeLevel = value.toReal();
        update();
    });
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hoverLevel = value.toReal();
        update();
    });
}

void SideRailEntry::setActive(bool active)
{
    // A repeated call with the same state must not restart the animation, as the rail calls this
    // on all its rows for each location.
    if (m_active == active)
        return;
    m_active = active;
    if (isVisible()) {
        animate(m_activeAnimation, active);
    } else {
        // A hidden row goes straight to its final level, so a rail shown later appears settled
        // instead of animating.
        m_activeLevel = active ? 1 : 0;
        update();
    }
}

QSize SideRailEntry::sizeHint() const
{
    // 198 is the rail's width of 230 less its two side margins of 16. The fixed vertical policy
    // holds the row at 42.
    return {198, 42};
}

void SideRailEntry::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    animate(m_hoverAnimation, true);
}

void SideRailEntry::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    animate(m_hoverAnimation, false);
}

void SideRailEntry::animate(QVariantAnimation *animation, bool on)
{
    // Starts from the level on screen, so a change of direction midway does not jump. If the
    // pointer leaves when hover has reached 0.4, the animation runs from 0.4 down to 0, still over
    // the full duration.
    const qreal now = animation == m_activeAnimation ? m_activeLevel : m_hoverLevel;
    animation->stop();
    animation->setStartValue(now);
    animation->setEndValue(on ? 1.0 : 0.0);
    animation->start();
}

void SideRailEntry::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel centres the 1 px border on whole pixels, and the extra pixel above and below
    // leaves a gap between neighbouring rows.
    const QRectF body = QRectF(rect()).adjusted(0.5, 1.5, -0.5, -1.5);
    const qreal radius = 12;
    const QColor active = AppColors::sidebarActive();
    const QColor muted = AppColors::sidebarMuted();

    if (m_hoverLevel > 0 && m_activeLevel < 1) {
        painter.setPen(Qt::NoPen);
        // The hover tint gives way as the active tint comes in: full hover at an active level of
        // 0.5 has an opacity of 0.06 × 0.5 = 0.03.
        painter.setBrush(withAlpha(Qt::white, 0.06 * m_hoverLevel * (1 - m_activeLevel)));
        painter.drawRoundedRect(body, radius, radius);
    }
    if (m_activeLevel > 0) {
        QLinearGradient tint(body.topLeft(), body.topRight());
        tint.setColorAt(0, withAlpha(active, 0.30 * m_activeLevel));
        tint.setColorAt(1, withAlpha(AppColors::gradientEnd(), 0.10 * m_activeLevel));
        painter.setBrush(tint);
        painter.setPen(m_style == Style::Entry ? QPen(withAlpha(active, 0.55 * m_activeLevel), 1) : QPen(Qt::NoPen));
        painter.drawRoundedRect(body, radius, radius);
    }

    const bool lit = m_style == Style::Entry;
    // For the Settings style the level stays 0, which keeps everything below in its resting look.
    // Only the background tint above follows its active state.
    const qreal level = lit ? m_activeLevel : 0;
    const QRectF square(body.left() + 8, body.center().y() - 14, 28, 28);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(Qt::white, 0.07 * (1 - level)));
    painter.drawRoundedRect(square, 8, 8);
    if (level > 0) {
        painter.setOpacity(level);
        painter.setBrush(AppColors::iconGradient(active));
        painter.drawRoundedRect(square, 8, 8);
        // Without this reset the icon and label would be drawn half transparent while the
        // animation runs.
        painter.setOpacity(1);
    }
    const QColor ink = blend(muted, Qt::white, level);
    MaterialIcon::paint(painter, square.adjusted(5, 5, -5, -5), m_icon, ink);

    // The weight cannot fade as the colours do, so it switches once, just past the halfway point.
    QFont font = AppTextStyles::inter(13, level > 0.5 ? 700 : 500);
    painter.setFont(font);
    painter.setPen(ink);
    const qreal labelLeft = square.right() + 12;
    // The 22 px kept free on the right hold the dot, centred 13 px from the edge. At a row width
    // of 198 the label gets 127 px and is cut with an ellipsis beyond that.
    const QRectF labelBox(labelLeft, body.top(), body.right() - labelLeft - 22, body.height());
    painter.drawText(labelBox, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(text(), Qt::ElideRight, int(labelBox.width())));
    if (level > 0) {
        painter.setBrush(withAlpha(Qt::white, level));
        painter.drawEllipse(QPointF(body.right() - 13, body.center().y()), 3, 3);
    }
}

} // namespace kestrel
