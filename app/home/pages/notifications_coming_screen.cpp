/*
 * Fills a scrolling page with one empty-state notice and a back arrow given "/dashboard"; the page
 * holds no state.
 */
#include "app/home/pages/notifications_coming_screen.h"

#include "app/ui/kt_empty_state.h"

#include <QVBoxLayout>

namespace kestrel {

NotificationsComingScreen::NotificationsComingScreen(QWidget *parent)
    : ScreenPage(QStringLiteral("Notifications"), Body::Scrolling, parent)
{
    setObjectName(QStringLiteral("notificationsComingScreen"));
    addBackArrow(QStringLiteral("/dashboard"));
    // Stretches of 1 above and 2 below split the spare height, so the notice sits a third of the
    // way down, not centred.
    column()->addStretch(1);
    column()->addWidget(new KtEmptyState({.icon = QStringLiteral("notifications_none"),
                                          .title = QStringLiteral("Notifications are coming"),
                                          .subtitle = QStringLiteral(
                                              "Companion alerts will appear here in a coming version.")}));
    column()->addStretch(2);
}

} // namespace kestrel
