/*
 * Narrows the settings' changed signal, which fires for any field, to changes of the theme id by
 * comparing with a stored copy.
 */
#include "app/settings/theme_preset_state.h"

#include "app/settings/settings_provider.h"

namespace kestrel {

ThemePresetState::ThemePresetState(SettingsNotifier &settings, QObject *parent)
    : QObject(parent)
    , m_settings(&settings)
    , m_themeId(settings.state().themeId)
{
    connect(&settings, &SettingsNotifier::changed, this, &ThemePresetState::follow);
}

void ThemePresetState::follow()
{
    if (!m_settings || m_settings->state().themeId == m_themeId)
        return;
    // Stored before the signal, so a slot that reads themeId() already gets the new id.
    m_themeId = m_settings->state().themeId;
    Q_EMIT changed();
}

namespace {

QPointer<ThemePresetState> &holder()
{
    static QPointer<ThemePresetState> state;
    return state;
}

} // namespace

ThemePresetState &themePresetProvider()
{
    if (!holder())
        holder() = new ThemePresetState(settingsProvider());
    return *holder();
}

void disposeThemePresetProvider()
{
    // Deleting null does nothing, so this also works when no preset state was created.
    delete holder().data();
}

} // namespace kestrel
