// The twelve colour presets, the lookup by id, the derived colours and the flat gradients.
#include "app/ui/app_colors.h"
#include "app/ui/theme_preset.h"

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

// Checks the preset list against a table of expected colours, then the colours that AppColors
// derives from the active preset. The table rows hold plain 0xRRGGBB values, which rgb() makes
// comparable with QColor. Tests that switch the preset use the ActivePreset fixture, because the
// active preset is state shared by the whole process. Those tests call setPreset() first and read
// the getters afterwards.
struct PresetRow {
    const char *id;
    const char *name;
    QRgb primary;
    QRgb accent;
    QRgb sidebarBg;
    QRgb surfaceBg;
    QRgb borderSubtle;
};

// Key colours of every preset, in display order.
const PresetRow kPresets[] = {
    {"kestrel", "Kestrel", 0x3B82F6, 0x06B6D4, 0x0F1628, 0xF4F7FA, 0xE2E8F0},
    {"forest_green", "Forest Green", 0x10B981, 0x059669, 0x0C1F17, 0xF0FDF4, 0xDCFCE7},
    {"ocean_blue", "Ocean Blue", 0x0EA5E9, 0x06B6D4, 0x0C1929, 0xF0F9FF, 0xE0F2FE},
    {"royal_purple", "Royal Purple", 0x8B5CF6, 0x7C3AED, 0x150E28, 0xFAF5FF, 0xEDE9FE},
    {"warm_amber", "Warm Amber", 0xF59E0B, 0xD97706, 0x27180A, 0xFFFBEB, 0xFEF3C7},
    {"slate_pro", "Slate Pro", 0x64748B, 0x475569, 0x0F172A, 0xF8FAFC, 0xE2E8F0},
    {"rose_gold", "Rose Gold", 0xF43F5E, 0xE11D48, 0x2A0A17, 0xFFF1F2, 0xFFCDD2},
    {"midnight_teal", "Midnight Teal", 0x0D9488, 0x14B8A6, 0x04141A, 0xF0FDFA, 0xB2F5EA},
    {"indigo_elite", "Indigo Elite", 0x6366F1, 0x818CF8, 0x12103A, 0xF5F3FF, 0xDDD6FE},
    {"crimson_edge", "Crimson", 0xDC2626, 0xEF4444, 0x1C0808, 0xFFF5F5, 0xFECACA},
    {"carbon_pro", "Carbon", 0xF97316, 0xFB923C, 0x0D1117, 0xF9FAFB, 0xE5E7EB},
    {"sapphire", "Sapphire", 0x1D4ED8, 0x3B82F6, 0x050F2A, 0xF1F5F9, 0xBFDBFE},
};

// QColor::rgb() puts alpha in the top byte, so opaque 0x3B82F6 comes back as 0xFF3B82F6. The mask
// removes that byte to match the table's literals.
QRgb rgb(const QColor &colour)
{
    return colour.rgb() & 0xFFFFFF;
}

// Fixture for tests that change the active preset. Without it, the preset set last would leak into
// whichever test runs next.
class ActivePreset : public ::testing::Test {
protected:
    // Runs after a failed assertion as well, so the first preset is restored on that path too.
    ~ActivePreset() override { AppColors::setPreset(ThemePreset::all().first()); }
};

} // namespace

TEST(ThemePresets, TwelveInOrderWithTheirColours)
{
    const QList<ThemePreset> &all = ThemePreset::all();
    // Has to stop the test on a mismatch, since the loop uses one index for both lists and could
    // read past the end of kPresets.
    ASSERT_EQ(all.size(), std::size(kPresets));
    for (qsizetype index = 0; index < all.size(); ++index) {
        const PresetRow &row = kPresets[index];
        const ThemePreset &preset = all[index];
        // Adds the preset's id to failure messages, which otherwise would not tell which row
        // failed.
        SCOPED_TRACE(row.id);
        EXPECT_EQ(preset.id, row.id);
        EXPECT_EQ(preset.name, row.name);
        EXPECT_EQ(rgb(preset.primary), row.primary);
        EXPECT_EQ(rgb(preset.accent), row.accent);
        EXPECT_EQ(rgb(preset.sidebarBg), row.sidebarBg);
        EXPECT_EQ(rgb(preset.surfaceBg), row.surfaceBg);
        EXPECT_EQ(rgb(preset.borderSubtle), row.borderSubtle);
        // Covers derived colours that the table does not list, such as primarySoft and
        // gradientEnd: each has to be fully opaque.
        for (const QColor &colour : {preset.primary, preset.accent, preset.primarySoft, preset.primaryLight,
                                     preset.sidebarBg, preset.sidebarActive, preset.sidebarMuted, preset.surfaceBg,
                                     preset.borderSubtle, preset.gradientEnd})
            EXPECT_EQ(colour.alpha(), 255);
        // Compares addresses, so fromId() must return a reference to the list's own element and
        // not a copy. A duplicated id would fail here as well, because one lookup cannot return
        // two elements.
        EXPECT_EQ(&ThemePreset::fromId(row.id), &preset);
    }
}

TEST(ThemePresets, UnknownEmptyOrMiscasedIdsGiveTheDefault)
{
    // The lookup is exact: "Kestrel" differs in case, "crimson" is not the id "crimson_edge", and
    // " sapphire" has a leading space that is not trimmed.
    for (const char *id : {"", "unknown", "Kestrel", "FOREST_GREEN", "crimson", " sapphire"})
        EXPECT_EQ(ThemePreset::fromId(QString::fromLatin1(id)).id, "kestrel") << id;
}

// For the grey, 102 / 255 is lightness 0.4; adding 0.1 gives 0.5, or 127.5, which rounds to 128 in
// all three channels.
TEST(AppColorsLightness, ShiftsFollowTheHslRule)
{
    // Pure red at lightness 0.5: down 0.1 gives 0.4 (204, 0, 0).
    EXPECT_EQ(AppColors::shiftLightness(QColor(255, 0, 0), -0.10), QColor(204, 0, 0));
    // Clamped at both ends; alpha is kept.
    EXPECT_EQ(AppColors::shiftLightness(Qt::white, 0.06), QColor(Qt::white));
    EXPECT_EQ(AppColors::shiftLightness(Qt::black, -0.2), QColor(Qt::black));
    // A zero shift must return the colour unchanged, including its alpha of 100.
    EXPECT_EQ(AppColors::shiftLightness(QColor(255, 0, 0, 100), 0.0), QColor(255, 0, 0, 100));
    // A grey has no saturation: only its lightness moves.
    EXPECT_EQ(AppColors::shiftLightness(QColor(102, 102, 102), 0.1), QColor(128, 128, 128));
}

TEST_F(ActivePreset, GettersFollowTheActivePresetAndFixedColoursStay)
{
    AppColors::setPreset(ThemePreset::fromId("ocean_blue"));
    EXPECT_EQ(rgb(AppColors::primary()), 0x0EA5E9u);
    // The dark and medium shades are derived from the active preset, so they move with it and need
    // no entry of their own in the table.
    EXPECT_EQ(AppColors::primaryDark(), AppColors::shiftLightness(AppColors::primary(), -0.10));
    EXPECT_EQ(AppColors::borderMedium(), AppColors::shiftLightness(AppColors::borderSubtle(), -0.06));
    EXPECT_EQ(AppColors::iconBg(Qt::white), QColor(Qt::white));
    // Kept from the first preset to show below that switching leaves the ink colour alone.
    const QColor inkBefore = AppColors::ink();

    AppColors::setPreset(ThemePreset::fromId("indigo_elite"));
    EXPECT_EQ(rgb(AppColors::accent()), 0x818CF8u);
    EXPECT_EQ(AppColors::ink(), inkBefore);
    // The active primary is 0x6366F1 here, so this red cannot have come from the preset.
    EXPECT_EQ(rgb(AppColors::danger()), 0xDC2626u);

    const AppShadow shadow = AppColors::shadowPrimary().first();
    EXPECT_EQ(rgb(shadow.colour), 0x6366F1u);
    // Alpha may be held in 8 bits: 0.22 becomes 56 / 255, about 0.2196, so an exact comparison
    // would fail.
    EXPECT_NEAR(shadow.colour.alphaF(), 0.22, 0.01);
    EXPECT_EQ(shadow.offset, QPointF(0, 4));
    EXPECT_EQ(shadow.blurRadius, 16);
    EXPECT_EQ(shadow.spreadRadius, -2);
}

TEST_F(ActivePreset, GradientsPaintAFlatColour)
{
    // Set before the array is built, because the gradients and expected colours are computed at
    // that moment.
    AppColors::setPreset(ThemePreset::fromId("warm_amber"));
    const std::pair<QLinearGradient, QColor> cases[] = {
        {AppColors::sidebarRichGradient(), AppColors::sidebarBg()},
        {AppColors::heroGradient(), AppColors::primaryLight()},
        {AppColors::thresholdGradient(), AppColors::primaryLight()},
        {AppColors::iconGradient(AppColors::success()), AppColors::iconBg(AppColors::success())},
    };
    for (const auto &[gradient, colour] : cases) {
        // Asserted before first() and last(), which need a stop to return. Equal colours at both
        // stops are what makes the gradient flat.
        ASSERT_EQ(gradient.stops().size(), 2);
        EXPECT_EQ(gradient.stops().first().second, colour);
        EXPECT_EQ(gradient.stops().last().second, colour);
        EXPECT_EQ(gradient.start(), QPointF(0, 0));
        EXPECT_EQ(gradient.finalStop(), QPointF(1, 1));
    }
}
