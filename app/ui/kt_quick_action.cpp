/*
 * Turns a plain card into a hoverable tile with an icon above a centred label. The constructor
 * hands the base card its padding, radius and tap handler; look() then takes the base look and
 * mixes the tile's colour into the border and shadow according to liftProgress().
 */
#include "app/ui/kt_quick_action.h"

#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/card_painter.h"
#include "app/ui/kt_icon_tile.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kestrel {

namespace {

KTCardOptions tileOptions(std::function<void()> onTap)
{
    KTCardOptions options;
    options.padding = QMargins(12, 16, 12, 14);
    options.radius = 14;
    // A tile always reacts: without an action it still lifts and shows the hand.
    options.onTap = onTap ? std::move(onTap) : [] {};
    return options;
}

} // namespace

KTQuickAction::KTQuickAction(const QString &label, const QString &icon, std::function<void()> onTap,
                             const QColor &colour, QWidget *parent)
    : KTCard(nullptr, tileOptions(std::move(onTap)), parent)
    , m_colour(colour)
{
    setLiftDistance(4);
    body()->setSpacing(10);
    body()->addWidget(new KtIconTile(icon, {.fill = colour, .side = 44}, this), 0, Qt::AlignHCenter);
    auto *labelLabel = new QLabel(label, this);
    labelLabel->setObjectName(QStringLiteral("ktQuickActionLabel"));
    labelLabel->setFont(AppTextStyles::inter(13, 600));
    labelLabel->setAlignment(Qt::AlignHCenter);
    labelLabel->setWordWrap(true);
    body()->addWidget(labelLabel);
}

CardLook KTQuickAction::look() const
{
    CardLook look = KTCard::look();
    const qreal hover = liftProgress();
    const QColor rest = AppColors::borderSubtle();
    // Each channel is blended linearly: 0 gives the resting border and 1 the tile's colour. With a
    // resting red of 0.8, a tile red of 0.2 and a progress of 0.5, the result is 0.5.
    look.border = QColor::fromRgbF(rest.redF() + (m_colour.redF() - rest.redF()) * hover,
                                   rest.greenF() + (m_colour.greenF() - rest.greenF()) * hover,
                                   rest.blueF() + (m_colour.blueF() - rest.blueF()) * hover);
    // At rest the base card's shadow is kept. Once lifting starts the tint replaces it, with an
    // alpha that grows with the lift: 0.11 halfway, 0.22 at full lift.
    if (hover > 0) {
        QColor tint = m_colour;
        tint.setAlphaF(static_cast<float>(0.22 * hover));
        look.shadow = tint;
    }
    return look;
}

} // namespace kestrel
