#pragma once

#include <QObject>

class QVariantAnimation;
class QWidget;

// How far a hoverable card has risen, 0 (resting) to 1 (fully lifted), animated over 220 ms (scaled
// by UiTiming).
// The owner repaints and relays out on each step through `stepped`.
namespace kestrel {

class HoverLift : public QObject {
    Q_OBJECT
public:
    explicit HoverLift(QWidget *owner);

    void setHovered(bool hovered);
    bool isHovered() const { return m_hovered; }
    qreal progress() const { return m_progress; }

    static constexpr int kDurationMs = 220;

Q_SIGNALS:
    void stepped(qreal progress);

private:
    QVariantAnimation *m_animation;
    bool m_hovered = false;
    qreal m_progress = 0;
};

} // namespace kestrel
