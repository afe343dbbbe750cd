#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace kestrel {

class HoverLift;
struct CardLook;

struct KTCardOptions {
    std::optional<QColor> accent;      // strip along the left edge, tinted border
    QMargins padding{20, 20, 20, 20};  // inside the card
    QMargins margin;                   // around the card
    std::function<void()> onTap;       // none: no hover look, no hand cursor
    qreal radius = 16;
};

// A white rounded card with a light resting shadow. With a tap action it lifts on hover (its border
// turns primary, its shadow deepens), shows the hand cursor and runs the action on a click or on
// Enter/Space. Subclasses fill `body()` and may change the look.
class KTCard : public QWidget {
    Q_OBJECT
public:
    explicit KTCard(QWidget *content = nullptr, KTCardOptions options = {}, QWidget *parent = nullptr);

    QVBoxLayout *body() const { return m_body; }
    void setTapAction(std::function<void()> onTap);
    bool hasTapAction() const { return static_cast<bool>(m_options.onTap); }
    bool isHovered() const;
    // How far the card has risen, in logical pixels.
    qreal liftOffset() const;

protected:
    // The look at this moment; subclasses tint it.
    virtual CardLook look() const;
    void setLiftDistance(qreal distance) { m_liftDistance = distance; }
    qreal liftProgress() const;
    const KTCardOptions &options() const { return m_options; }
    // A tap (click, Enter, Space): runs the tap action.
    virtual void tap();

    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    QRectF bodyRect() const;

private:
    void placeBody();

    KTCardOptions m_options;
    QVBoxLayout *m_body;
    HoverLift *m_lift;
    qreal m_liftDistance = 3;
};

} // namespace kestrel
