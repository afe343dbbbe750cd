#include "app/account/auth_page.h"

#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/account/auth_page_frame.h"
#include "app/ui/kt_card.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/kt_icon_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrel {

namespace {

constexpr int kCardPadding = 32;
constexpr int kSideMargin = 16;

} // namespace

AuthPage::AuthPage(std::function<void()> back, QWidget *parent)
    : QWidget(parent)
    , m_frame(new AuthPageFrame(kColumnWidth + 2 * (kCardPadding + kSideMargin), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    if (back)
        m_frame->addBackButton(QStringLiteral("arrow_back_ios"), std::move(back))
            ->setObjectName(QStringLiteral("authBack"));
    m_frame->addRefreshAction();
    m_frame->setColumnMargins(kSideMargin);

    KTCardOptions look;
    look.padding = QMargins(kCardPadding, 32, kCardPadding, 28);
    look.radius = 20;
    auto *card = new KTCard(nullptr, look);
    m_frame->column()->addWidget(card);
    m_column = card->body();
    m_column->setSpacing(14);

    m_column->addWidget(new KtIconTile(QStringLiteral("insights"), std::nullopt, 56, false, card), 0, Qt::AlignHCenter);
    m_column->addSpacing(4);
}

void AuthPage::goTo(const QString &location) const
{
    m_frame->navigate(location);
}

bool AuthPage::isShown() const
{
    return isVisible();
}

void AuthPage::addHeading(const QString &title, const QString &subtitle)
{
    auto *heading = new QLabel(title, this);
    AppTextStyles::apply(*heading, TextRole::PageHeading);
    heading->setAlignment(Qt::AlignHCenter);
    auto *lead = new QLabel(subtitle, this);
    AppTextStyles::apply(*lead, TextRole::SecondaryBody);
    lead->setAlignment(Qt::AlignHCenter);
    m_column->addWidget(heading);
    m_column->addWidget(lead);
    m_column->addSpacing(10);
}

QWidget *AuthPage::addLinkRow(const QString &lead, const QString &link, std::function<void()> action)
{
    // Rich text in a label: the lead in slate, the link in the preset's primary colour.
    auto *button = new QPushButton(this);
    button->setProperty("ktVariant", QStringLiteral("text"));
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(lead + link);
    auto *label = new QLabel(button);
    label->setTextFormat(Qt::RichText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setText(QStringLiteral("<span style=\"color:%1; font-weight:500\">%2</span>"
                                  "<span style=\"color:%3; font-weight:700\">%4</span>")
                       .arg(AppColors::slate().name(), lead.toHtmlEscaped(), AppColors::primary().name(),
                            link.toHtmlEscaped()));
    auto *inner = new QHBoxLayout(button);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(label, 0, Qt::AlignCenter);
    button->setMinimumHeight(40);
    connect(button, &QPushButton::clicked, this, std::move(action));
    m_column->addWidget(button);
    return button;
}

} // namespace kestrel
