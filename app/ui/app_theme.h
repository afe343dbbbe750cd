#pragma once

#include "app/ui/theme_preset.h"

#include <QPalette>
#include <QString>

namespace kestrel {

// The one light theme: a style sheet and a palette generated from the active preset. Applying it
// on the application restyles every open window at once.
class AppTheme {
public:
    // The sheet of the active preset, built afresh on each call.
    static QString lightTheme();
    static QPalette lightPalette();
    // Makes `preset` the active one, then sets the Inter font, the palette and the sheet on the
    // application and repaints every widget (custom-painted controls read `AppColors` when they paint).
    static void apply(const ThemePreset &preset);
    // Makes sure the Inter family is known to the toolkit; true when it is.
    static bool ensureInterFont();
};

} // namespace kestrel
