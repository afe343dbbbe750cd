#pragma once

#include "app/desktop/desktop_notice.h"

namespace kestrel {

// Shows the program's notices as balloons of a tray icon: the desktop's notification facility.
class TrayNotificationPresenter {
public:
    // Makes the tray the presenter of NotificationService.
    static void install();
    static void show(const DesktopNotice &notice);
};

} // namespace kestrel
