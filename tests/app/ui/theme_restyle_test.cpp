// A change of the settings' theme id restyles what is already open: the application's sheet is
// generated afresh and applied, and shown controls repaint in the new preset.
#include "app/core/app_data_folder.h"
#include "app/settings/settings_notifier.h"
#include "app/settings/theme_preset_state.h"
#include "app/core/supabase_service.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_theme.h"
#include "app/ui/app_text_styles.h"
#include "app/settings/theme_controller.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_status_badge.h"
#include "tests/app/ui/theme_support.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::paintedAt;
using kestrel::test::runTask;

namespace {

// Follows a theme id from the settings through ThemePresetState and ThemeController to the style
// sheet, the palette and the pixels of widgets already shown. The fixture gives the settings a
// temporary folder of their own and afterwards restores the first preset and the default path.
// Colours are sampled from grabbed widgets before and after the change, so a control that kept its
// old colours would be noticed.
class ThemeRestyle : public ::testing::Test {
protected:
    ThemeRestyle()
    {
        SupabaseService::resetForTesting(); // nobody signed in: settings live in the local cache
        // folder is a member and so already exists when this body runs.
        AppDataFolder::setPath(folder.path());
    }
    // The body runs before folder is destroyed, so the application stops using the path before the
    // directory is removed.
    ~ThemeRestyle() override
    {
        AppTheme::apply(ThemePreset::all().first());
        AppDataFolder::setPath({});
    }

    QTemporaryDir folder;
};

// Drops the alpha byte so that colours compare with 0xRRGGBB literals.
QRgb rgb(const QColor &colour)
{
    return colour.rgb() & 0xFFFFFF;
}

} // namespace

TEST_F(ThemeRestyle, APresetChangeRestylesOpenControlsAtOnce)
{
    SettingsNotifier settings;
    // Stored before the state and controller are built, so the starting theme is known.
    runTask(settings.setTheme("kestrel"));
    // The controller is built on the state and the state on the settings. Declared in this order,
    // they are destroyed in reverse and no reference outlives its target.
    ThemePresetState preset(settings);
    ThemeController controller(preset);

    QWidget screen;
    auto *layout = new QHBoxLayout(&screen);
    // Adding the widgets to the layout makes screen their parent, which deletes them at the end of
    // the test.
    auto *button = new KTButton("Save", {.action = [] {}});
    auto *badge = KtStatusBadge::fromStatus("invoiced");
    auto *caption = new QLabel("Caption");
    AppTextStyles::apply(*caption, TextRole::Caption);
    layout->addWidget(button);
    layout->addWidget(badge);
    layout->addWidget(caption);
    screen.show();

    // Read after show(), when the layout has given the widgets their heights. The points lie near
    // the left edge, so they hit the fill.
    const QPoint buttonInside(6, button->height() / 2);
    const QPoint badgeInside(5, badge->height() / 2);
    EXPECT_EQ(rgb(paintedAt(*button, buttonInside)), 0x3B82F6u);
    EXPECT_EQ(rgb(paintedAt(*badge, badgeInside)), 0x06B6D4u);
    EXPECT_TRUE(qApp->styleSheet().contains("#3B82F6"));

    runTask(settings.setTheme("forest_green"));
    EXPECT_EQ(AppColors::preset().id, "forest_green");
    EXPECT_TRUE(qApp->styleSheet().contains("#10B981"));
    // The old colour has to be gone, which proves that the sheet was replaced and not extended.
    EXPECT_FALSE(qApp->styleSheet().contains("#3B82F6"));
    EXPECT_EQ(rgb(paintedAt(*button, buttonInside)), 0x10B981u);
    EXPECT_EQ(rgb(paintedAt(*badge, badgeInside)), 0x059669u) << "invoiced follows the accent";
    EXPECT_EQ(rgb(caption->palette().color(QPalette::WindowText)), 0x94A3B8u) << "fixed colours stay";
    EXPECT_EQ(rgb(qApp->palette().color(QPalette::Highlight)), 0x10B981u);

    // An unknown id falls back to the first preset.
    runTask(settings.setTheme("no_such_theme"));
    EXPECT_EQ(rgb(paintedAt(*button, buttonInside)), 0x3B82F6u);
}

TEST_F(ThemeRestyle, TheApplicationTextIsInter)
{
    AppTheme::apply(ThemePreset::fromId("sapphire"));
    QLabel label("Inter everywhere");
    label.show();
    EXPECT_TRUE(AppTheme::ensureInterFont());
    // QFontInfo reports the font actually in use, whereas QFont::family() would merely repeat the
    // requested name, even if a substitute was drawn.
    EXPECT_EQ(QFontInfo(label.font()).family(), "Inter");
    QLabel heading("Heading");
    AppTextStyles::apply(heading, TextRole::PageHeading);
    EXPECT_EQ(QFontInfo(heading.font()).family(), "Inter");
    EXPECT_EQ(heading.font().pixelSize(), 28);
    EXPECT_EQ(heading.font().weight(), QFont::Bold);
}
