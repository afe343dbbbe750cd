/*
 * Builds the card of one tour step: counter, title and body stacked above a row of buttons. The
 * callbacks are moved out of Actions into the buttons at construction, so the card holds no tour
 * logic and does not know which step it shows. Its labels stay empty until setContent() fills
 * them.
 */
#include "app/tour/walkthrough_coach_card.h"

#include "app/ui/app_text_styles.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_text_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kestrel {

namespace {

KTCardOptions coachCardOptions()
{
    KTCardOptions options;
    options.padding = QMargins(24, 20, 24, 18);
    options.radius = 18;
    return options;
}

} // namespace

// m_back and m_next are created without a parent; they get one when the button row joins the
// card's body layout.
WalkthroughCoachCard::WalkthroughCoachCard(Actions actions, QWidget *parent)
    : KTCard(nullptr, coachCardOptions(), parent)
    , m_counter(new QLabel(this))
    , m_title(new QLabel(this))
    , m_body(new QLabel(this))
    , m_skip(new KtTextButton(QStringLiteral("Skip"), {.action = std::move(actions.skip), .muted = true}, this))
    , m_back(new KTButton(QStringLiteral("Back"),
                          {.action = std::move(actions.back), .icon = QStringLiteral("arrow_back"), .outlined = true}))
    , m_next(new KTButton(QStringLiteral("Next"),
                          {.action = std::move(actions.next), .icon = QStringLiteral("arrow_forward")}))
    , m_finish(new KtTextButton(QStringLiteral("Finish"),
                                {.action = std::move(actions.finish), .icon = QStringLiteral("check")}, this))
{
    setObjectName(QStringLiteral("walkthroughCoachCard"));
    AppTextStyles::apply(*m_counter, TextRole::Overline);
    AppTextStyles::apply(*m_title, TextRole::SectionTitle);
    AppTextStyles::apply(*m_body, TextRole::Body);
    // With wrapping on, the height of the card depends on its width, which is why the overlay asks
    // for heightForWidth().
    m_title->setWordWrap(true);
    m_body->setWordWrap(true);
    m_counter->setObjectName(QStringLiteral("walkthroughCounter"));

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->setSpacing(10);
    buttons->addWidget(m_skip);
    // The stretch keeps Skip at the left edge and pushes the other three to the right.
    buttons->addStretch(1);
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(m_finish);

    body()->setSpacing(6);
    body()->addWidget(m_counter);
    body()->addWidget(m_title);
    body()->addWidget(m_body);
    body()->addLayout(buttons);
}

// The parameter `body` hides the inherited body() in here. New text can wrap to another height, so
// the caller has to place the card again afterwards.
void WalkthroughCoachCard::setContent(const QString &title, const QString &body, const QString &counter)
{
    m_counter->setText(counter);
    m_title->setText(title);
    m_body->setText(body);
}

} // namespace kestrel
