#include "app/ui/kt_empty_state.h"

#include "app/ui/app_text_styles.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_icon_tile.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kestrel {

KtEmptyState::KtEmptyState(const QString &icon, const QString &title, const QString &subtitle,
                           const QString &actionLabel, std::function<void()> action, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 40, 32, 40);
    layout->setSpacing(0);
    layout->addStretch();
    layout->addWidget(new KtIconTile(icon, std::nullopt, 72, true, this), 0, Qt::AlignHCenter);
    layout->addSpacing(20);

    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("ktEmptyStateTitle"));
    AppTextStyles::apply(*titleLabel, TextRole::SectionTitle);
    titleLabel->setAlignment(Qt::AlignHCenter);
    layout->addWidget(titleLabel);
    layout->addSpacing(6);

    auto *subtitleLabel = new QLabel(subtitle, this);
    subtitleLabel->setObjectName(QStringLiteral("ktEmptyStateSubtitle"));
    AppTextStyles::apply(*subtitleLabel, TextRole::SecondaryBody);
    subtitleLabel->setAlignment(Qt::AlignHCenter);
    subtitleLabel->setWordWrap(true);
    // Full width with centred lines: an aligned word-wrapped label would be cut to one line.
    layout->addWidget(subtitleLabel);

    if (!actionLabel.isEmpty() && action) {
        layout->addSpacing(24);
        auto *button = new KTButton(actionLabel, std::move(action), QStringLiteral("add"), false, false, this);
        button->setObjectName(QStringLiteral("ktEmptyStateAction"));
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    layout->addStretch();
}

} // namespace kestrel
