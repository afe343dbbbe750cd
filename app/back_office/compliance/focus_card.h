#pragma once

#include "app/ui/kt_card.h"

namespace kestrel {

// A card that shows where the keyboard is: while it holds the focus its border is the primary.
class FocusCard : public KTCard {
public:
    using KTCard::KTCard;

protected:
    CardLook look() const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

} // namespace kestrel
