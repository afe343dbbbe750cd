/*
 * Stacks icon, title, subtitle and an optional button in one column, built once in the
 * constructor. Equal stretches above and below keep the group vertically centred, and the layout's
 * own spacing is zero so that each gap is set explicitly between two items.
 */
#include "app/ui/kt_empty_state.h"

#include "app/ui/app_text_styles.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_icon_tile.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kestrel {

KtEmptyState::KtEmptyState(KtEmptyStateContent content, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 40, 32, 40);
    layout->setSpacing(0);
    layout->addStretch();
    layout->addWidget(new KtIconTile(content.icon, {.side = 72, .circle = true}, this), 0, Qt::AlignHCenter);
    layout->addSpacing(20);

    auto *titleLabel = new QLabel(content.title, this);
    titleLabel->setObjectName(QStringLiteral("ktEmptyStateTitle"));
    AppTextStyles::apply(*titleLabel, TextRole::SectionTitle);
    titleLabel->setAlignment(Qt::AlignHCenter);
    layout->addWidget(titleLabel);
    layout->addSpacing(6);

    auto *subtitleLabel = new QLabel(content.subtitle, this);
    subtitleLabel->setObjectName(QStringLiteral("ktEmptyStateSubtitle"));
    AppTextStyles::apply(*subtitleLabel, TextRole::SecondaryBody);
    subtitleLabel->setAlignment(Qt::AlignHCenter);
    subtitleLabel->setWordWrap(true);
    // Full width with centred lines: an aligned word-wrapped label would be cut to one line.
    layout->addWidget(subtitleLabel);

    // A label without an action would give a disabled button, and an action without a label a
    // blank one, so either gap leaves the button out.
    if (!content.actionLabel.isEmpty() && content.action) {
        layout->addSpacing(24);
        // The action is moved out of content only after the test above has read it.
        auto *button = new KTButton(content.actionLabel,
                                    {.action = std::move(content.action), .icon = QStringLiteral("add")}, this);
        button->setObjectName(QStringLiteral("ktEmptyStateAction"));
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    layout->addStretch();
}

} // namespace kestrel
