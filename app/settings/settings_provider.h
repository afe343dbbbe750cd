#pragma once

#include "app/settings/settings_notifier.h"

namespace kestrel {

// The application's settings state: one holder, created on its first read and kept until the
// state scope ends.
SettingsNotifier &settingsProvider();
// Ends the scope: the holder stops listening and is deleted; the next read creates a new one.
void disposeSettingsProvider();

} // namespace kestrel
