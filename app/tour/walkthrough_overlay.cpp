/*
 * Paints the dim layer and the optional navigation band, and keeps the coach card at the bottom
 * centre. setStep() is the entry point: it stores the highlight flag, fills the card, places it
 * and asks for a repaint. Resizing places the card again, while the band is worked out from the
 * current size at each paint.
 */
#include "app/tour/walkthrough_overlay.h"

#include "app/ui/app_colors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace kestrel {

WalkthroughOverlay::WalkthroughOverlay(WalkthroughCoachCard::Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_card(new WalkthroughCoachCard(std::move(actions), this))
{
    setObjectName(QStringLiteral("walkthroughOverlay"));
    setAttribute(Qt::WA_NoMousePropagation);
    // With tracking on, moves without a pressed button arrive here too and are accepted like the
    // rest.
    setMouseTracking(true);
}

void WalkthroughOverlay::setStep(const WalkthroughStep &step, int index, int count)
{
    m_highlight = step.highlightNavigation;
    m_card->setContent(step.title, step.body, counterText(index, count));
    // Placed after the text is set, since the card's height depends on it.
    placeCard();
    update();
}

QString WalkthroughOverlay::counterText(int index, int count)
{
    // The index counts from 0, so index 2 of 18 reads "Step 3 of 18".
    return QStringLiteral("Step %1 of %2").arg(index + 1).arg(count);
}

QRect WalkthroughOverlay::highlightRect() const
{
    if (!m_highlight)
        return {};
    // A 1000x700 window gives the rail band (0, 0, 230, 700); an 800x600 one gives the bar band
    // (0, 510, 800, 90).
    if (width() >= kWideMinWidth)
        return {0, 0, kRailBandWidth, height()};
    return {0, height() - kBarBandHeight, width(), kBarBandHeight};
}

void WalkthroughOverlay::placeCard()
{
    // At width 1000 the card is 720 wide and starts at x = 140; at width 400 it is 368 wide and
    // starts at 16. The qMax keeps very narrow windows from giving a negative width.
    const int available = qMax(0, width() - 2 * kCardMargin);
    const int cardWidth = qMin(available, kCardMaxWidth);
    // heightForWidth() is -1 for a widget whose height does not depend on its width; the size hint
    // serves then.
    const int cardHeight = m_card->heightForWidth(cardWidth) > 0 ? m_card->heightForWidth(cardWidth)
                                                                 : m_card->sizeHint().height();
    m_card->setGeometry((width() - cardWidth) / 2, height() - kCardMargin - cardHeight, cardWidth, cardHeight);
    m_card->raise();
}

void WalkthroughOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * 0.45)));
    const QRect band = highlightRect();
    if (band.isEmpty())
        return;
    QColor fill = AppColors::warning();
    fill.setAlphaF(0.12f);
    QColor border = AppColors::warning();
    border.setAlphaF(0.35f);
    painter.fillRect(band, fill);
    painter.setPen(QPen(border, 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on the path, so an inset of 1 keeps the whole stroke inside
    // the band.
    painter.drawRect(QRectF(band).adjusted(1, 1, -1, -1));
}

void WalkthroughOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCard();
}

// The dim layer takes every pointer event so nothing under the tour reacts.
void WalkthroughOverlay::mousePressEvent(QMouseEvent *event) { event->accept(); }
void WalkthroughOverlay::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }
void WalkthroughOverlay::mouseDoubleClickEvent(QMouseEvent *event) { event->accept(); }
void WalkthroughOverlay::mouseMoveEvent(QMouseEvent *event) { event->accept(); }
void WalkthroughOverlay::wheelEvent(QWheelEvent *event) { event->accept(); }

} // namespace kestrel
