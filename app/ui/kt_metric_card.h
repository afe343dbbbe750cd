#pragma once

#include "app/ui/kt_card.h"

#include <QColor>
#include <QString>

namespace kestrel {

// A figure on a card: a thick left border in the card's colour, a rounded square with the icon,
// the value (large, ink) and under it the label (muted). No action.
class KtMetricCard : public KTCard {
    Q_OBJECT
public:
    KtMetricCard(const QString &label, const QString &value, const QString &icon, const QColor &colour,
                 QWidget *parent = nullptr);
};

} // namespace kestrel
