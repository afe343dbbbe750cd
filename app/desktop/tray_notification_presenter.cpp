/*
 * Shows notices as messages of a single tray icon that is created on first use and shared by later
 * notices. install() registers show() with NotificationService.
 */
#include "app/desktop/tray_notification_presenter.h"

#include "app/core/app_exception.h"
#include "app/desktop/notification_service.h"

#include <QApplication>
#include <QSystemTrayIcon>

namespace kestrel {

namespace {

QSystemTrayIcon &trayIcon()
{
    // Lives as long as the application; hidden until a notice needs it.
    static QSystemTrayIcon *icon = new QSystemTrayIcon(QApplication::windowIcon(), qApp);
    return *icon;
}

} // namespace

void TrayNotificationPresenter::install()
{
    NotificationService::setPresenter(&TrayNotificationPresenter::show);
}

void TrayNotificationPresenter::show(const DesktopNotice &notice)
{
    // Checked before the icon is touched, so a failure creates nothing.
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
        throw AppException(QStringLiteral("Desktop notifications are not available."));
    QSystemTrayIcon &icon = trayIcon();
    // Qt drops messages of a hidden icon.
    if (!icon.isVisible())
        icon.show();
    icon.showMessage(notice.title, notice.body, QSystemTrayIcon::Information);
}

} // namespace kestrel
