/*
 * Paints a round green badge with a mail icon at its centre. `setScale` only stores the factor and
 * asks for a repaint, and `paintEvent` applies it, so the widget's fixed size never changes while
 * the badge grows.
 */
#include "app/account/mail_read_badge.h"

#include "app/ui/material_icon.h"

#include <QPainter>

namespace kestrel {

namespace {

constexpr int kSide = 100;
constexpr int kIconSide = 48;

} // namespace

MailReadBadge::MailReadBadge(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(kSide, kSide);
}

QColor MailReadBadge::green()
{
    return QColor(0x05, 0x96, 0x69);
}

void MailReadBadge::setScale(qreal scale)
{
    m_scale = scale;
    update();
}

void MailReadBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The elastic curve overshoots past 1; the badge may swell a little beyond its box.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(m_scale, m_scale);
    // Shifts the origin back after scaling, so drawing uses plain widget coordinates and the
    // centre (50, 50) stays put at every scale.
    painter.translate(-width() / 2.0, -height() / 2.0);
    QColor ground = green();
    ground.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    painter.drawEllipse(QRectF(0, 0, kSide, kSide));
    // (100 - 48) / 2 = 26, so the icon spans 26 to 74 on both axes.
    const qreal inset = (kSide - kIconSide) / 2.0;
    MaterialIcon::paint(painter, QRectF(inset, inset, kIconSide, kIconSide), QStringLiteral("mark_email_read"), green());
}

} // namespace kestrel
