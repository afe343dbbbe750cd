#pragma once

#include "app/shell/screen_page.h"

namespace kestrel {

// Where the dashboard's bell and the companion alerts lead until the notifications screen is built:
// a plain page saying it is coming.
class NotificationsComingScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit NotificationsComingScreen(QWidget *parent = nullptr);
};

} // namespace kestrel
