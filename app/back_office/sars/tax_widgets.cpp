/*
 * Builds the widgets that the tax screens are put together from. The functions return new widgets
 * without a parent, so the caller has to place them in a layout or give them a parent, which then
 * owns them. Rows, headings and cards draw their labels from text() and iconLabel(), which keeps
 * fonts and icon sizes uniform. CalculatorBanner is a tappable card whose look depends on keyboard
 * focus, so it repaints when the focus changes.
 */
#include "app/back_office/sars/tax_widgets.h"

#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/card_painter.h"
#include "app/ui/material_icon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrel::TaxWidgets {

namespace {

constexpr int kColumnMaxWidth = 920;

QLabel *iconLabel(const QString &icon, const QColor &colour, int side)
{
    auto *mark = new QLabel;
    mark->setPixmap(MaterialIcon::icon(icon, colour, side).pixmap(side, side));
    mark->setFixedSize(side, side);
    return mark;
}

// A label that gives up width by cutting its one line with an ellipsis.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // The whole text is kept apart from what the label shows, because refit() overwrites the
    // label's own text with the cut one. The tooltip gives the reader the part that was cut.
    void setFullText(const QString &text)
    {
        m_full = text;
        setToolTip(text);
        refit();
    }
    // A plain QLabel asks for the width of its text as its minimum, which would stop the layout
    // from narrowing it. Twenty pixels leaves room to shrink; the height stays the label's own.
    QSize minimumSizeHint() const override { return QSize(20, QLabel::minimumSizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        refit();
    }

private:
    // Cuts from m_full and not from the shown text, so the words come back when the label widens
    // again.
    void refit() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width())); }
    QString m_full;
};

} // namespace

// Sets `column` to the layout that the caller fills with cards, and returns the scroll area around
// it.
QWidget *scrollingColumn(QVBoxLayout *&column)
{
    auto *columnWidget = new QWidget;
    columnWidget->setMaximumWidth(kColumnMaxWidth);
    column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 4, 0, 32);
    column->setSpacing(16);

    auto *content = new QWidget;
    auto *centred = new QHBoxLayout(content);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addStretch(1);
    // The stretch of 100 against 1 on each side gives the column nearly all the width until it
    // meets its maximum. In a content width of 1020 it stops at 920 and the two sides share the
    // other 100, which centres it.
    centred->addWidget(columnWidget, 100);
    centred->addStretch(1);

    auto *scroll = new QScrollArea;
    // Lets the content follow the viewport's width, so the cards narrow with the window; with the
    // horizontal bar off there is no sideways scrolling.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget(), which turns the widget's background filling on. Done earlier,
    // it would be undone and the page behind would be covered.
    content->setAutoFillBackground(false);
    return scroll;
}

QLabel *text(const QString &text, int pixelSize, int weight, const QColor &colour, bool wrap)
{
    auto *label = new QLabel(text);
    label->setFont(AppTextStyles::inter(pixelSize, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    label->setWordWrap(wrap);
    return label;
}

QWidget *heading(const QString &icon, const QString &title, const QColor &colour, const QString &subtitle)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(iconLabel(icon, colour, 22));
    auto *titleLabel = text(title, 15, 700, colour, false);
    titleLabel->setObjectName(QStringLiteral("headingTitle"));
    layout->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto *sub = new ElidedLabel;
        sub->setObjectName(QStringLiteral("headingSubtitle"));
        sub->setFont(AppTextStyles::inter(13, 500));
        sub->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::slate().name()));
        sub->setFullText(subtitle);
        // The subtitle takes the free width and is the part that gets cut, while the title stays
        // whole. Without a subtitle, a stretch holds the icon and title to the left.
        layout->addWidget(sub, 1);
    } else {
        layout->addStretch(1);
    }
    return row;
}

// The caller adds its own rows to the card's body(), where they stack below this title row.
KTCard *headedCard(const QString &icon, const QString &title, const QColor &iconColour)
{
    auto *card = new KTCard;
    card->body()->setSpacing(10);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(10);
    layout->addWidget(iconLabel(icon, iconColour, 22));
    auto *titleLabel = text(title, 15, 700, AppColors::ink());
    titleLabel->setObjectName(QStringLiteral("cardTitle"));
    layout->addWidget(titleLabel, 1);
    card->body()->addWidget(row);
    return card;
}

QWidget *labelValueRow(const QString &label, QWidget *value)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(16);
    // The label takes the spare width and may wrap; the value keeps its own size at the right
    // edge.
    layout->addWidget(text(label, 13, 500, AppColors::slate()), 1);
    layout->addWidget(value, 0, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

QWidget *labelValueRow(const QString &label, const QString &value)
{
    // Wrapping is off so that an amount stays on one line.
    auto *valueLabel = text(value, 13, 700, AppColors::ink(), false);
    valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    valueLabel->setObjectName(QStringLiteral("rowValue"));
    valueLabel->setAccessibleName(label);
    return labelValueRow(label, valueLabel);
}

QWidget *divider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::borderSubtle().name()));
    return line;
}

QLabel *chip(const QString &chipText, const QColor &colour)
{
    auto *label = new QLabel(chipText);
    label->setFont(AppTextStyles::inter(12, 600));
    QColor fill = colour;
    fill.setAlphaF(0.12f);
    // The fill is written as rgba parts because colour.name() gives a hex colour without opacity.
    label->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2,%3,%4,0.12); border-radius: 11px;"
                                        " padding: 3px 10px;")
                             .arg(colour.name())
                             .arg(fill.red())
                             .arg(fill.green())
                             .arg(fill.blue()));
    return label;
}

CalculatorBanner::CalculatorBanner(std::function<void()> onTap, QWidget *parent)
    : KTCard(nullptr, KTCardOptions{.padding = QMargins(18, 16, 18, 16), .onTap = std::move(onTap)}, parent)
{
    setObjectName(QStringLiteral("calculatorBanner"));
    setAccessibleName(QStringLiteral("Tax Calculator"));
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(iconLabel(QStringLiteral("calculate"), Qt::white, 28));
    auto *words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(text(QStringLiteral("Tax Calculator"), 16, 700, Qt::white));
    words->addWidget(text(QStringLiteral("Auto-calculate SARS payable & spendable from your data"), 13, 500,
                          QColor(255, 255, 255, 220)));
    layout->addLayout(words, 1);
    layout->addWidget(iconLabel(QStringLiteral("arrow_forward"), Qt::white, 22));
    body()->addWidget(row);
}

CardLook CalculatorBanner::look() const
{
    // Starts from the card's own look and replaces only the fill and the border, so the rest
    // follows KTCard. Focus shows as a wider border in another colour, since the fill is the same
    // in both states.
    CardLook look = KTCard::look();
    look.fill = AppColors::primary();
    look.border = hasFocus() ? AppColors::ink() : AppColors::primary();
    look.borderWidth = hasFocus() ? 2 : 1;
    return look;
}

void CalculatorBanner::focusInEvent(QFocusEvent *event)
{
    KTCard::focusInEvent(event);
    // look() reads hasFocus(), so the banner needs a repaint to show the new border. The same
    // holds when it loses focus.
    update();
}

void CalculatorBanner::focusOutEvent(QFocusEvent *event)
{
    KTCard::focusOutEvent(event);
    update();
}

} // namespace kestrel::TaxWidgets
