/*
 * Paints one icon across a fixed square and ignores the mouse.
 */
#include "app/ui/kt_icon_mark.h"

#include "app/ui/material_icon.h"

#include <QPainter>

namespace kestrel {

KtIconMark::KtIconMark(const QString &icon, Colour colour, int side, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_colour(colour)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void KtIconMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The getter is called on each paint without a check, so it must not be null.
    MaterialIcon::paint(painter, QRectF(rect()), m_icon, m_colour());
}

} // namespace kestrel
