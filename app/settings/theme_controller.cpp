/*
 * Applies the preset that matches the preset state's theme id, once at construction and again on
 * each changed signal.
 */
#include "app/settings/theme_controller.h"

#include "app/settings/theme_preset_state.h"
#include "app/ui/app_theme.h"

namespace kestrel {

ThemeController::ThemeController(ThemePresetState &state, QObject *parent)
    : QObject(parent)
    , m_state(&state)
{
    connect(&state, &ThemePresetState::changed, this, &ThemeController::applyCurrent);
    applyCurrent();
}

void ThemeController::applyCurrent()
{
    // Null once the preset state is deleted; nothing is applied then.
    if (m_state)
        AppTheme::apply(ThemePreset::fromId(m_state->themeId()));
}

} // namespace kestrel
