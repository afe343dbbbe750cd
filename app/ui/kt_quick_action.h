#pragma once

#include "app/ui/kt_card.h"

#include <QColor>
#include <QString>

#include <functional>

namespace kestrel {

// A tile: a square in the tile's colour with a white icon, the label centred under it. Hovering lifts
// it by 4 pixels with a border and shadow in its colour. Always shows the hand cursor.
class KTQuickAction : public KTCard {
    Q_OBJECT
public:
    KTQuickAction(const QString &label, const QString &icon, std::function<void()> onTap, const QColor &colour,
                  QWidget *parent = nullptr);

protected:
    CardLook look() const override;

private:
    QColor m_colour;
};

} // namespace kestrel
