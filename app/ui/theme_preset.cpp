/*
 * Holds the built-in colour presets as one constant list and looks them up by id. all() builds the
 * list on its first call, through the small helpers above it, and hands out the same list from
 * then on. fromId() searches it in order and returns a reference into it, so what either returns
 * stays valid until the program exits.
 */
#include "app/ui/theme_preset.h"

namespace kestrel {

namespace {

// Takes a plain 0xRRGGBB number and makes it opaque: fromRgb() ignores the top byte, which is 0 in
// the numbers below and would mean fully transparent to fromRgba().
QColor rgb(QRgb value)
{
    return QColor::fromRgb(value);
}

// The ten colours are alike in type, so two swapped arguments still compile. Their order here must
// match the rows in all(), and the braces fill the fields of ThemePreset by position.
ThemePreset preset(const char *id, const char *name, const char *icon, QRgb primary, QRgb accent, QRgb primarySoft,
                   QRgb primaryLight, QRgb sidebarBg, QRgb sidebarActive, QRgb sidebarMuted, QRgb surfaceBg,
                   QRgb borderSubtle, QRgb gradientEnd)
{
    return {QString::fromLatin1(id), QString::fromLatin1(name), QString::fromLatin1(icon), rgb(primary), rgb(accent),
            rgb(primarySoft), rgb(primaryLight), rgb(sidebarBg), rgb(sidebarActive), rgb(sidebarMuted), rgb(surfaceBg),
            rgb(borderSubtle), rgb(gradientEnd)};
}

} // namespace

const QList<ThemePreset> &ThemePreset::all()
{
    // clang-format off
    static const QList<ThemePreset> presets{
        preset("kestrel", "Kestrel", "verified_outlined",
               0x3B82F6, 0x06B6D4, 0xDBEAFE, 0x60A5FA, 0x0F1628, 0x3B82F6, 0x94A3B8, 0xF4F7FA, 0xE2E8F0, 0x0EA5E9),
        preset("forest_green", "Forest Green", "forest_outlined",
               0x10B981, 0x059669, 0xD1FAE5, 0x34D399, 0x0C1F17, 0x10B981, 0x86EFAC, 0xF0FDF4, 0xDCFCE7, 0x34D399),
        preset("ocean_blue", "Ocean Blue", "waves_outlined",
               0x0EA5E9, 0x06B6D4, 0xE0F2FE, 0x38BDF8, 0x0C1929, 0x0EA5E9, 0x7DD3FC, 0xF0F9FF, 0xE0F2FE, 0x22D3EE),
        preset("royal_purple", "Royal Purple", "auto_awesome_outlined",
               0x8B5CF6, 0x7C3AED, 0xF3E8FF, 0xA78BFA, 0x150E28, 0x8B5CF6, 0xC4B5FD, 0xFAF5FF, 0xEDE9FE, 0xA78BFA),
        preset("warm_amber", "Warm Amber", "wb_sunny_outlined",
               0xF59E0B, 0xD97706, 0xFEF3C7, 0xFBBF24, 0x27180A, 0xF59E0B, 0xFCD34D, 0xFFFBEB, 0xFEF3C7, 0xFBBF24),
        preset("slate_pro", "Slate Pro", "layers_outlined",
               0x64748B, 0x475569, 0xF1F5F9, 0x94A3B8, 0x0F172A, 0x64748B, 0x94A3B8, 0xF8FAFC, 0xE2E8F0, 0x64748B),
        preset("rose_gold", "Rose Gold", "local_florist_outlined",
               0xF43F5E, 0xE11D48, 0xFFE4E6, 0xFB7185, 0x2A0A17, 0xF43F5E, 0xFDA4AF, 0xFFF1F2, 0xFFCDD2, 0xFB7185),
        preset("midnight_teal", "Midnight Teal", "nights_stay_outlined",
               0x0D9488, 0x14B8A6, 0xCCFBF1, 0x2DD4BF, 0x04141A, 0x14B8A6, 0x5EEAD4, 0xF0FDFA, 0xB2F5EA, 0x2DD4BF),
        preset("indigo_elite", "Indigo Elite", "diamond_outlined",
               0x6366F1, 0x818CF8, 0xE0E7FF, 0xA5B4FC, 0x12103A, 0x6366F1, 0xA5B4FC, 0xF5F3FF, 0xDDD6FE, 0x818CF8),
        preset("crimson_edge", "Crimson", "local_fire_department_outlined",
               0xDC2626, 0xEF4444, 0xFEE2E2, 0xF87171, 0x1C0808, 0xDC2626, 0xFCA5A5, 0xFFF5F5, 0xFECACA, 0xF87171),
        preset("carbon_pro", "Carbon", "bolt_outlined",
               0xF97316, 0xFB923C, 0xFFEDD5, 0xFDBA74, 0x0D1117, 0xF97316, 0x9CA3AF, 0xF9FAFB, 0xE5E7EB, 0xFB923C),
        preset("sapphire", "Sapphire", "water_drop_outlined",
               0x1D4ED8, 0x3B82F6, 0xDBEAFE, 0x60A5FA, 0x050F2A, 0x1D4ED8, 0x93C5FD, 0xF1F5F9, 0xBFDBFE, 0x60A5FA),
    };
    // clang-format on
    return presets;
}

const ThemePreset &ThemePreset::fromId(const QString &id)
{
    for (const ThemePreset &candidate : all()) {
        // Case counts: "forest_green" gives the second preset, while "Forest_Green" matches none
        // and ends at the first.
        if (candidate.id == id)
            return candidate;
    }
    // The list is built from constants and isn't empty, so there is always a first entry.
    return all().first();
}

} // namespace kestrel
