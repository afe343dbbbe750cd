/*
 * Builds the heading row of a client screen and offers goFrom(), which screens use to move to
 * another location. The title takes the free width, which pushes the widgets given to addAction()
 * to the right in the order they were added.
 */
#include "app/customers/clients/client_title_bar.h"

#include "app/shell/router_view.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/kt_icon_button.h"
#include "platform/router/router.h"

#include <QHBoxLayout>
#include <QLabel>

namespace kestrel {

ClientTitleBar::ClientTitleBar(const QString &title, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
    , m_actions(new QHBoxLayout)
{
    setObjectName(QStringLiteral("clientTitleBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // An empty function means no back arrow at all, as on the client list.
    if (onBack) {
        auto *back = new KtIconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), this);
        back->setObjectName(QStringLiteral("backButton"));
        connect(back, &QPushButton::clicked, this, [onBack] { onBack(); });
        row->addWidget(back);
    }
    m_title->setObjectName(QStringLiteral("screenTitle"));
    AppTextStyles::apply(*m_title, TextRole::PageHeading);
    m_title->setMinimumWidth(0);
    // Ignoring the title's own width lets a long name be cut short instead of widening the window
    // or squeezing the actions.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_title, 1);
    m_actions->setSpacing(4);
    row->addLayout(m_actions);
}

void ClientTitleBar::addAction(QWidget *action)
{
    m_actions->addWidget(action);
}

QString ClientTitleBar::title() const
{
    return m_title->text();
}

void goFrom(const QWidget *screen, const QString &location)
{
    if (router::Router *appRouter = RouterView::routerFor(screen))
        appRouter->go(location);
}

} // namespace kestrel
