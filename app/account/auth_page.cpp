/*
 * Builds the card page on top of AuthPageFrame, all of it in the constructor. Screens then append
 * their content through card(), below the icon tile placed here.
 */
#include "app/account/auth_page.h"

#include "app/ui/kt_card.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/kt_icon_tile.h"

#include <QVBoxLayout>

namespace kestrel {

namespace {

constexpr int kCardPadding = 32;
constexpr int kSideMargin = 16;

} // namespace

// The frame's limit counts margins and padding: 400 + 2 * (32 + 16) = 496, which leaves 464 for
// the card and 400 inside it.
AuthPage::AuthPage(std::function<void()> back, QWidget *parent)
    : AuthPageFrame(kColumnWidth + 2 * (kCardPadding + kSideMargin), parent)
{
    if (back)
        addBackButton(QStringLiteral("arrow_back_ios"), std::move(back))->setObjectName(QStringLiteral("authBack"));
    addRefreshAction();
    setColumnMargins(kSideMargin);

    KTCardOptions look;
    look.padding = QMargins(kCardPadding, 32, kCardPadding, 28);
    look.radius = 20;
    auto *card = new KTCard(nullptr, look);
    column()->addWidget(card);
    m_card = card->body();
    m_card->setSpacing(14);

    m_card->addWidget(new KtIconTile(QStringLiteral("insights"), {.side = 56}, card), 0, Qt::AlignHCenter);
    m_card->addSpacing(4);
}

} // namespace kestrel
