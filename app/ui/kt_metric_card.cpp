/*
 * Builds a card once, in its constructor: an icon tile on the left, then a column with the value
 * over the label that takes the remaining width. The card keeps no pointers to the two labels, but
 * their object names let them be found.
 */
#include "app/ui/kt_metric_card.h"

#include "app/ui/app_text_styles.h"
#include "app/ui/kt_icon_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// Called from the initialiser list, because the base card takes its options at construction.
KTCardOptions metricOptions(const QColor &colour)
{
    KTCardOptions options;
    options.accent = colour;
    options.padding = QMargins(20, 16, 16, 16);
    options.radius = 14;
    return options;
}

} // namespace

KtMetricCard::KtMetricCard(const QString &label, const QString &value, const QString &icon, const QColor &colour,
                           QWidget *parent)
    : KTCard(nullptr, metricOptions(colour), parent)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    body()->addLayout(row);
    row->addWidget(new KtIconTile(icon, {.fill = colour, .side = 44}, this), 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *valueLabel = new QLabel(value, this);
    valueLabel->setObjectName(QStringLiteral("ktMetricValue"));
    valueLabel->setFont(AppTextStyles::inter(22, 700, -0.5));
    auto *labelLabel = new QLabel(label, this);
    labelLabel->setObjectName(QStringLiteral("ktMetricLabel"));
    AppTextStyles::apply(*labelLabel, TextRole::Caption);
    // Comes after apply() so that a font set there can't replace this one.
    labelLabel->setFont(AppTextStyles::inter(13));
    texts->addWidget(valueLabel);
    texts->addWidget(labelLabel);
    row->addLayout(texts, 1);
}

} // namespace kestrel
