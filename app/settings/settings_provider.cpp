/*
 * Keeps the one SettingsNotifier in a QPointer, which empties itself on deletion, so the check for
 * null covers both first use and use after disposal.
 */
#include "app/settings/settings_provider.h"

#include "app/settings/theme_preset_state.h"

#include <QPointer>

namespace kestrel {

namespace {

QPointer<SettingsNotifier> &holder()
{
    static QPointer<SettingsNotifier> notifier;
    return notifier;
}

} // namespace

SettingsNotifier &settingsProvider()
{
    if (!holder())
        holder() = new SettingsNotifier;
    return *holder();
}

void disposeSettingsProvider()
{
    // First, because the preset state watches the notifier deleted below.
    disposeThemePresetProvider();
    if (SettingsNotifier *notifier = holder()) {
        notifier->dispose();
        delete notifier;
    }
}

} // namespace kestrel
