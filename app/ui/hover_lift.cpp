/*
 * Turns hover changes into an eased progress value, which each animation step stores and passes on
 * through stepped().
 */
#include "app/ui/hover_lift.h"

#include "app/ui/ui_timing.h"

#include <QVariantAnimation>
#include <QWidget>

namespace kestrel {

HoverLift::HoverLift(QWidget *owner)
    : QObject(owner)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        Q_EMIT stepped(m_progress);
    });
}

void HoverLift::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_animation->stop();
    // Starts from the current progress, so a pointer that leaves at 0.4 sinks from 0.4 to 0
    // instead of jumping to 1 first.
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(hovered ? 1.0 : 0.0);
    m_animation->setDuration(UiTiming::scaled(kDurationMs));
    m_animation->start();
}

} // namespace kestrel
