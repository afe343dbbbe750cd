/*
 * Paints a card and lets its body rise while hovered. Enter and leave events drive HoverLift; each
 * of its steps moves the layout margins through placeBody() and repaints, with bodyRect() and
 * look() computed from the same progress. Clicks and keys meet in tap(), which a subclass can
 * override. The tap action is the switch for all of this: without one the card neither lifts,
 * takes focus nor reacts to input.
 */
#include "app/ui/kt_card.h"

#include "app/ui/app_colors.h"
#include "app/ui/card_painter.h"
#include "app/ui/hover_lift.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// Room around the body for the shadow and the lift.
constexpr int kRoomSide = 6;
// The default lift of 3 fits in these 4 pixels; a larger setLiftDistance() can push the body past
// the widget's top edge.
constexpr int kRoomTop = 4;
constexpr int kRoomBottom = 9;

} // namespace

KTCard::KTCard(QWidget *content, KTCardOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_body(new QVBoxLayout(this))
    , m_lift(new HoverLift(this))
{
    setAttribute(Qt::WA_Hover);
    m_body->setSpacing(8);
    if (content)
        m_body->addWidget(content);
    connect(m_lift, &HoverLift::stepped, this, [this] {
        placeBody();
        update();
    });
    // Goes through the setter so that cursor and focus policy match the action from the start.
    setTapAction(m_options.onTap);
    placeBody();
}

void KTCard::setTapAction(std::function<void()> onTap)
{
    m_options.onTap = std::move(onTap);
    setCursor(m_options.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(m_options.onTap ? Qt::StrongFocus : Qt::NoFocus);
    // Lets a card that loses its action under the pointer sink back. An action gained under the
    // pointer lifts the card only at the next enter event.
    if (!m_options.onTap)
        m_lift->setHovered(false);
}

bool KTCard::isHovered() const
{
    return m_lift->isHovered();
}

qreal KTCard::liftProgress() const
{
    return m_lift->progress();
}

qreal KTCard::liftOffset() const
{
    return m_lift->progress() * m_liftDistance;
}

// The painted card without margin and shadow room. With no margin, a 200 x 100 widget gives a body
// of 188 x 87 at (6, 4), and at (6, 1) when lifted by 3.
QRectF KTCard::bodyRect() const
{
    const QMargins &margin = m_options.margin;
    return QRectF(rect())
        .adjusted(margin.left() + kRoomSide, margin.top() + kRoomTop, -margin.right() - kRoomSide,
                  -margin.bottom() - kRoomBottom)
        .translated(0, -liftOffset());
}

void KTCard::placeBody()
{
    const QMargins &margin = m_options.margin;
    const QMargins &padding = m_options.padding;
    const int lift = qRound(liftOffset());
    // What the top loses the bottom gains, so the content moves without changing height. With no
    // margin and padding 20, top and bottom are 24 and 29 at rest, 21 and 32 at a lift of 3: 53
    // both times.
    m_body->setContentsMargins(margin.left() + kRoomSide + padding.left(), margin.top() + kRoomTop + padding.top() - lift,
                               margin.right() + kRoomSide + padding.right(),
                               margin.bottom() + kRoomBottom + padding.bottom() + lift);
}

CardLook KTCard::look() const
{
    CardLook look;
    look.radius = m_options.radius;
    look.fill = AppColors::surface();
    const qreal hover = liftProgress();
    QColor border = AppColors::borderSubtle();
    if (m_options.accent) {
        border = *m_options.accent;
        border.setAlphaF(0.3f);
        look.accentStrip = *m_options.accent;
    }
    // Resting: a faint ink shadow. Hovered: primary border and a deeper shadow, blended in.
    QColor shadow = AppColors::ink();
    shadow.setAlphaF(static_cast<float>(0.05 + 0.05 * hover));
    look.shadowBlur = 10 + 6 * hover;
    look.shadowOffsetY = 2 + 2 * hover;
    // An accented card trades the ink shadow for the primary one as soon as it starts to rise; its
    // alpha grows with the progress.
    if (hover > 0 && m_options.accent) {
        const AppShadow primaryShadow = AppColors::shadowPrimary().first();
        QColor tinted = primaryShadow.colour;
        tinted.setAlphaF(static_cast<float>(primaryShadow.colour.alphaF() * hover));
        shadow = tinted;
    }
    look.shadow = shadow;
    const QColor primary = AppColors::primary();
    // Each channel moves linearly towards the opaque primary. An accent border starts at alpha 0.3
    // and so stands at 0.65 halfway.
    look.border = QColor::fromRgbF(border.redF() + (primary.redF() - border.redF()) * hover,
                                   border.greenF() + (primary.greenF() - border.greenF()) * hover,
                                   border.blueF() + (primary.blueF() - border.blueF()) * hover,
                                   border.alphaF() + (1.0f - border.alphaF()) * static_cast<float>(hover));
    return look;
}

void KTCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    CardPainter::paint(painter, bodyRect(), look());
}

void KTCard::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (m_options.onTap)
        m_lift->setHovered(true);
}

void KTCard::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_lift->setHovered(false);
}

void KTCard::mousePressEvent(QMouseEvent *event)
{
    // Accepted so the release comes back here rather than to a parent.
    if (event->button() == Qt::LeftButton && m_options.onTap) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void KTCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the widget is no tap, so a press can be called off by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_options.onTap) {
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void KTCard::keyPressEvent(QKeyEvent *event)
{
    if (m_options.onTap && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void KTCard::tap()
{
    // Runs a copy, since the action may call setTapAction() or delete the card while it is
    // running.
    if (const auto action = m_options.onTap)
        action();
}

} // namespace kestrel
