/*
 * Draws a deal card straight onto the list's viewport and answers which part of it lies under a
 * point. Painting and hit testing share the same geometry, bodyOf(), chipRect() and partRect(), so
 * a button is hit where it is drawn, and a change of layout belongs in those functions. Whether a
 * stage arrow exists is decided by hasPrevious() and hasNext(), which both paths ask before they
 * use its rectangle. The list's owner must keep the pointer position in the view's kHoverProperty
 * and repaint when it changes, as paint() reads it to highlight a part.
 */
#include "app/customers/deals/deal_card_delegate.h"

#include "app/core/money_format.h"
#include "app/customers/deals/deal.h"
#include "app/customers/deals/deal_card_model.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/card_painter.h"
#include "app/ui/material_icon.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmapCache>

namespace kestrel {

namespace {

constexpr int kPad = 14;
constexpr int kButton = 26;
constexpr int kChipHeight = 22;

// The card's fonts and their metrics, made once: a column paints many cards per frame.
struct CardFonts {
    QFont title = AppTextStyles::inter(14, 600);
    QFont value = AppTextStyles::inter(14, 700);
    QFont client = AppTextStyles::inter(12);
    QFont chip = AppTextStyles::inter(11, 600);
    // Members are initialised in the order they are declared, so the metrics must stay below the
    // fonts they measure.
    QFontMetrics titleMetrics{title};
    QFontMetrics valueMetrics{value};
    QFontMetrics clientMetrics{client};
    QFontMetrics chipMetrics{chip};
};

const CardFonts &fonts()
{
    // Made on the first call rather than at program start, because font metrics need the
    // application object to exist.
    static const CardFonts made;
    return made;
}

// Icons come from a pixmap cache: shaping an icon font's ligature on every card costs a frame.
void paintIcon(QPainter *painter, const QRect &box, const QString &name, const QColor &colour)
{
    const int side = std::min(box.width(), box.height());
    // The key names everything that changes the picture: icon, colour with alpha, and size.
    // Leaving one out would let a greyed icon be drawn where a dark one belongs.
    const QString key = QStringLiteral("dealCardIcon:%1:%2:%3").arg(name).arg(colour.rgba()).arg(side);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = MaterialIcon::icon(name, colour, side).pixmap(side, side);
        QPixmapCache::insert(key, pixmap);
    }
    // QRect::center() rounds down for an even size, hence the + 1: for an 18 px box at x = 0 the
    // centre is 8, and 8 - 9 + 1 puts the icon back at 0.
    painter->drawPixmap(QRect(box.center().x() - side / 2 + 1, box.center().y() - side / 2 + 1, side, side), pixmap);
}

QRect bodyOf(const QRect &rect)
{
    // The margin around the card leaves room for its shadow and the gap to the next one, with more
    // below than above. A 136 px row gives a body 124 px high.
    return rect.adjusted(4, 4, -4, -8);
}

bool hasPrevious(const Deal &deal)
{
    const std::optional<DealStage> stage = DealStages::fromWire(deal.stage);
    // A stage text that matches no stage has no neighbours, so such a card gets neither arrow.
    return stage && DealStages::previous(*stage).has_value();
}

bool hasNext(const Deal &deal)
{
    const std::optional<DealStage> stage = DealStages::fromWire(deal.stage);
    return stage && DealStages::next(*stage).has_value();
}

QString chipText(int probability)
{
    return QString::number(probability) + QLatin1Char('%');
}

// Offsets from the body's top of the lines of a narrow card: title, value, client with the chip.
constexpr int kNarrowValueY = kPad + 24;
// The client's line is 18 px high, so chipRect() adds 9 to reach its middle. On a body 124 px high
// the chip then covers 60 to 81 from the top, just above the buttons, which start at 84.
constexpr int kNarrowClientY = kPad + 48;

QRect chipRect(const QRect &body, int probability, bool narrow)
{
    // The 18 px are the padding, 9 on each side of the text, so the chip grows with its number:
    // "100%" is wider than "5%".
    const int width = fonts().chipMetrics.horizontalAdvance(chipText(probability)) + 18;
    if (narrow) // at the end of the client's line, where the stage buttons leave it room
        return {body.right() - kPad - width + 1, body.top() + kNarrowClientY + 9 - kChipHeight / 2, width, kChipHeight};
    // Centres the 22 px chip on the row of 26 px buttons by moving it down 2 px.
    const int top = body.bottom() - kPad - kButton + (kButton - kChipHeight) / 2 + 1;
    return {body.left() + kPad, top, width, kChipHeight};
}

void paintSquare(QPainter *painter, const QRect &box, const QString &icon, bool hovered, bool enabled)
{
    QColor fill = hovered && enabled ? AppColors::primary() : AppColors::primarySoft();
    QColor ink = hovered && enabled ? QColor(Qt::white) : AppColors::primary();
    if (!enabled) {
        fill = AppColors::surfaceBg();
        ink = AppColors::muted();
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(QRectF(box), 7, 7);
    paintIcon(painter, box.adjusted(4, 4, -4, -4), icon, ink);
}

} // namespace

QColor DealCardDelegate::chipColour(int probability)
{
    if (probability >= 70)
        return QColor(0x05, 0x96, 0x69);
    if (probability >= 40)
        return QColor(0xD9, 0x77, 0x06);
    return QColor(0x94, 0xA3, 0xB8);
}

bool DealCardDelegate::isNarrow(const QRect &rect)
{
    // The limit applies to the body, not the row: a row of 257 px has a body of 249 and is narrow,
    // one of 258 is not.
    return bodyOf(rect).width() < kNarrowWidth;
}

// Gives a rectangle for an arrow even if the deal has no such neighbour, so callers must ask
// hasPrevious() or hasNext() first. QRect::right() and bottom() are the last pixel inside, which
// is why positions counted from them add 1.
QRect DealCardDelegate::partRect(const QRect &rect, Part part, const Deal &deal)
{
    const QRect body = bodyOf(rect);
    const bool narrow = isNarrow(rect);
    const int top = body.bottom() - kPad - kButton + 1;
    // From the right: menu button, convert, forward, back. A narrow card keeps its menu button in
    // its top corner, beside the title.
    const int edge = body.right() - kPad - kButton + 1;
    // For a wide row of 308 px at x = 0 the body spans 4 to 303, which puts the menu button at
    // 264, convert at 232, forward at 198 and back at 168.
    const int convert = narrow ? edge : edge - 6 - kButton;
    // A narrow card's arrows start at its left edge; a first-stage deal's forward arrow takes the
    // place of the back arrow it lacks.
    const int forward = narrow ? body.left() + kPad + (hasPrevious(deal) ? kButton + 4 : 0) : convert - 8 - kButton;
    // On a narrow card with both arrows this comes out at the left padding: with the body at 4,
    // forward is at 48 and back at 18. Without a previous stage forward itself is at 18 and this
    // value is not used.
    const int back = forward - 4 - kButton;
    switch (part) {
    case Part::More:
        return narrow ? QRect(body.right() - 8 - kButton + 1, body.top() + 8, kButton, kButton)
                      : QRect(edge, top, kButton, kButton);
    case Part::Convert:
        return {convert, top, kButton, kButton};
    case Part::Forward:
        return {forward, top, kButton, kButton};
    case Part::Back:
        return {back, top, kButton, kButton};
    case Part::Card:
        return body;
    // The chip has no rectangle here because its width depends on its text; chipRect() places it.
    default:
        return {};
    }
}

// The buttons are tested before the chip and the card, since they lie inside the card and would
// otherwise never be reported. Points in the margin around the body count as no part, although
// they belong to the list's row.
DealCardDelegate::Part DealCardDelegate::partAt(const QRect &rect, const QPoint &pos, const Deal &deal)
{
    const QRect body = bodyOf(rect);
    if (!body.contains(pos))
        return Part::None;
    if (partRect(rect, Part::More, deal).contains(pos))
        return Part::More;
    if (partRect(rect, Part::Convert, deal).contains(pos))
        return Part::Convert;
    if (hasNext(deal) && partRect(rect, Part::Forward, deal).contains(pos))
        return Part::Forward;
    if (hasPrevious(deal) && partRect(rect, Part::Back, deal).contains(pos))
        return Part::Back;
    if (chipRect(body, deal.probability, isNarrow(rect)).contains(pos))
        return Part::Chip;
    return Part::Card;
}

void DealCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The card needs the whole Deal, which the model's roles do not offer, so the delegate works
    // only on a DealCardModel directly; behind a proxy model nothing would be painted.
    const auto *model = qobject_cast<const DealCardModel *>(index.model());
    if (!model)
        return;
    const Deal &deal = model->dealAt(index.row());
    const bool hovered = option.state & QStyle::State_MouseOver;
    // Both flags are needed, so a card that stays selected after its list loses the focus drops
    // the thick border.
    const bool focused = (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Selected);
    QPoint pointer(-1, -1);
    if (hovered && option.widget)
        pointer = option.widget->property(kHoverProperty).toPoint();
    // The pointer and option.rect are both in viewport coordinates, so they can be compared
    // without mapping.
    const Part under = hovered ? partAt(option.rect, pointer, deal) : Part::None;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect body = bodyOf(option.rect);
    CardLook look;
    look.radius = 12;
    look.border = (hovered || focused) ? AppColors::primary() : AppColors::borderSubtle();
    look.borderWidth = focused ? 2 : 1;
    look.shadow = QColor(15, 23, 42, hovered ? 26 : 10);
    look.shadowBlur = 6;
    CardPainter::paintCached(*painter, body, look);

    const int left = body.left() + kPad;
    const int right = body.right() - kPad;
    const int width = right - left;

    // Title and value share the first line; the value keeps its width, the title gives way. On a
    // narrow board column the value gets a line of its own under the title.
    const CardFonts &font = fonts();
    const bool narrow = isNarrow(option.rect);
    const QString value = MoneyFormat::list(deal.value);
    const int valueWidth = std::min(width, font.valueMetrics.horizontalAdvance(value));
    const int top = body.top() + kPad;
    painter->setFont(font.value);
    painter->setPen(AppColors::primary());
    if (narrow)
        painter->drawText(QRect(left, body.top() + kNarrowValueY, width, 22), Qt::AlignLeft | Qt::AlignVCenter, value);
    else
        painter->drawText(QRect(right - valueWidth, top, valueWidth, 22), Qt::AlignRight | Qt::AlignVCenter, value);
    // The title gets what the value leaves, less a 10 px gap: with 271 px and a value of 90 it has
    // 171. A narrow card gives up a button's width instead, for the menu button in its corner. The
    // floor of 0 covers a value that fills the line.
    const int titleWidth = std::max(0, narrow ? width - kButton : width - valueWidth - 10);
    painter->setFont(font.title);
    painter->setPen(AppColors::ink());
    painter->drawText(QRect(left, top, titleWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
                      font.titleMetrics.elidedText(deal.title, Qt::ElideRight, titleWidth));

    const int clientWidth = narrow ? std::max(0, width - chipRect(body, deal.probability, true).width() - 8) : width;
    painter->setFont(font.client);
    painter->setPen(AppColors::muted());
    painter->drawText(QRect(left, narrow ? body.top() + kNarrowClientY : top + 28, clientWidth, 18),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      font.clientMetrics.elidedText(deal.clientName, Qt::ElideRight, clientWidth));

    const QRect chip = chipRect(body, deal.probability, narrow);
    QColor chipFill = chipColour(deal.probability);
    chipFill.setAlphaF(under == Part::Chip ? 0.28 : 0.15);
    painter->setPen(Qt::NoPen);
    painter->setBrush(chipFill);
    painter->drawRoundedRect(QRectF(chip), kChipHeight / 2.0, kChipHeight / 2.0);
    painter->setFont(font.chip);
    painter->setPen(AppColors::slate());
    painter->drawText(chip, Qt::AlignCenter, chipText(deal.probability));

    if (hasPrevious(deal))
        paintSquare(painter, partRect(option.rect, Part::Back, deal), QStringLiteral("chevron_left"), under == Part::Back, true);
    if (hasNext(deal))
        paintSquare(painter, partRect(option.rect, Part::Forward, deal), QStringLiteral("chevron_right"),
                    under == Part::Forward, true);
    // While the deal is being converted the icon is grey and shows no hover, but partAt() still
    // reports the part.
    const bool converting = model->isConverting(deal.id);
    const QRect convert = partRect(option.rect, Part::Convert, deal);
    if (under == Part::Convert && !converting) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(AppColors::primarySoft());
        painter->drawRoundedRect(QRectF(convert), 7, 7);
    }
    paintIcon(painter, convert.adjusted(3, 3, -3, -3), QStringLiteral("transform"),
              converting ? AppColors::borderMedium() : AppColors::slate());
    if (hovered || focused) {
        const QRect more = partRect(option.rect, Part::More, deal);
        if (under == Part::More) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(AppColors::primarySoft());
            painter->drawRoundedRect(QRectF(more), 7, 7);
        }
        paintIcon(painter, more.adjusted(3, 3, -3, -3), QStringLiteral("more_vert"), AppColors::slate());
    }
    // The view uses one painter for all its rows, so the pen, brush, font and antialiasing set
    // here must not leak into the next card.
    painter->restore();
}

// The height must stay the same for each card: the lists are set to uniform item sizes, and the
// screen multiplies kRowHeight by the number of cards to size a section.
QSize DealCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // No width of its own: a card takes its column's width.
    return {0, kRowHeight};
}

} // namespace kestrel
