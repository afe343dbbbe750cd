#pragma once

#include "app/ui/kt_card.h"

#include <QColor>
#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace kestrel {

// The pieces both tax screens are made of.
namespace TaxWidgets {

// A scrolling column of cards that keeps a readable width on a wide window and stacks on a narrow one.
QWidget *scrollingColumn(QVBoxLayout *&column);
QLabel *text(const QString &text, int pixelSize, int weight, const QColor &colour, bool wrap = true);
// An icon and a bold title in the colour, an optional subtitle after them cut with an ellipsis.
QWidget *heading(const QString &icon, const QString &title, const QColor &colour, const QString &subtitle = {});
// A card that starts with a heading row.
KTCard *headedCard(const QString &icon, const QString &title, const QColor &iconColour);
// Label on the left, bold value on the right.
QWidget *labelValueRow(const QString &label, QWidget *value);
QWidget *labelValueRow(const QString &label, const QString &value);
QWidget *divider();
// A text in the colour on a pill of the same colour at 12 % opacity.
QLabel *chip(const QString &text, const QColor &colour);

// The banner that leads from the SARS page to the calculator: a button that takes Enter and Space.
class CalculatorBanner : public KTCard {
    Q_OBJECT
public:
    explicit CalculatorBanner(std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    CardLook look() const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

} // namespace TaxWidgets
} // namespace kestrel
