/*
 * Turns the active colour preset into a style sheet and a palette and installs both on the running
 * application. Both builders read `AppColors` at the moment they are called, so `apply` stores the
 * new preset before it builds anything. The sheet is a text template whose `@name@` slots are
 * filled in on each build, while the palette is set role by role from the same colours. The Inter
 * font is registered on the way if the system does not already offer it.
 */
#include "app/ui/app_theme.h"

#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QWidget>

namespace kestrel {

namespace {

// Searched only when the font database does not list the family yet.
const char *const kInterFolder = "/usr/share/fonts/opentype/inter";

// Gives upper-case `#RRGGBB`, so QColor(26, 43, 60) becomes `#1A2B3C`. Alpha is dropped, which is
// why the translucent slots below go through `AppColors::css` instead.
QString hex(const QColor &colour)
{
    return colour.name(QColor::HexRgb).toUpper();
}

// The sheet template: `@name@` slots are filled with the colours of the active preset.
const char *const kSheet = R"(
QWidget { color: @ink@; }
QDialog { background: @white@; }
QLabel { background: transparent; }
QLabel[textRole="secondaryBody"] { color: @slate@; }
QLabel[textRole="caption"], QLabel[textRole="small"], QLabel[textRole="overline"] { color: @muted@; }
QLabel[tone="slate"] { color: @slate@; }
QLabel[tone="muted"] { color: @muted@; }
QLabel[tone="danger"] { color: @danger@; }
QLabel[tone="primary"] { color: @primary@; }
QLabel[tone="white"] { color: @white@; }

QPushButton { font-size: 14px; font-weight: 600; }
QPushButton[ktVariant="filled"] {
    background: @primary@; color: @white@; border: none; border-radius: 10px; padding: 12px 24px;
}
QPushButton[ktVariant="filled"]:hover { background: @primaryDark@; }
QPushButton[ktVariant="filled"]:pressed { background: @primaryDark@; }
QPushButton[ktVariant="filled"]:disabled { background: @borderSubtle@; color: @muted@; }
QPushButton[ktVariant="outlined"] {
    background: transparent; color: @primary@; border: 1.5px solid @primary@; border-radius: 10px;
    padding: 11px 23px;
}
QPushButton[ktVariant="outlined"]:hover { background: @primarySoft@; }
QPushButton[ktVariant="outlined"]:disabled { color: @muted@; border-color: @borderSubtle@; }
QPushButton[ktVariant="text"] {
    background: transparent; color: @primary@; border: none; border-radius: 8px; padding: 10px 16px;
}
QPushButton[ktVariant="text"]:hover { background: @primarySoft@; }
QPushButton[ktVariant="text"]:disabled { color: @muted@; }
QPushButton[ktVariant="link"] {
    background: transparent; color: @primary@; border: none; border-radius: 6px; padding: 4px 8px; font-size: 13px;
}
QPushButton[ktVariant="link"]:hover { background: @primarySoft@; }
QPushButton[ktVariant="dangerText"] {
    background: transparent; color: @danger@; border: none; border-radius: 8px; padding: 10px 16px;
}
QPushButton[ktVariant="dangerText"]:hover { background: @dangerSoft@; }
QPushButton[ktVariant="chip"] {
    background: @primarySoft@; color: @primary@; border: 1px solid @primaryQuarter@; border-radius: 8px;
    padding: 4px 10px; font-size: 12px;
}
QPushButton[ktVariant="chip"]:checked { background: @primary@; color: @white@; }
QPushButton[ktVariant="choiceChip"] {
    background: @white@; color: @slate@; border: 1px solid @borderSubtle@; border-radius: 8px;
    padding: 6px 12px; font-size: 13px;
}
QPushButton[ktVariant="choiceChip"]:hover { border-color: @primary@; }
QPushButton[ktVariant="choiceChip"][selected="true"] { background: @primarySoft@; color: @primary@; border-color: @primaryQuarter@; }
QPushButton[ktVariant="monthTile"] {
    background: @white@; color: @ink@; border: 1px solid @borderSubtle@; border-radius: 10px;
    padding: 10px 0; font-size: 13px; font-weight: 500;
}
QPushButton[ktVariant="monthTile"]:hover { background: @primarySoft@; }
QPushButton[ktVariant="monthTile"][selected="true"] { background: @primary@; color: @white@; border-color: @primary@; font-weight: 700; }
QPushButton[ktVariant="monthCentre"] { background: transparent; border: none; border-radius: 10px; padding: 0 8px; }
QPushButton[ktVariant="monthCentre"]:hover { background: @primarySoft@; }
QLabel[ktRole="countPill"] {
    background: @primarySoft@; color: @primary@; border-radius: 9px; padding: 0 6px; font-size: 11px; font-weight: 700;
}
QPushButton[ktVariant="icon"] {
    background: transparent; border: none; border-radius: 8px; padding: 6px;
}
QPushButton[ktVariant="icon"]:hover { background: @primarySoft@; }

QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit {
    background: @inputFill@; color: @ink@; border: 1px solid @borderSubtle@; border-radius: 10px;
    padding: 13px 15px; font-size: 14px; selection-background-color: @primary@; selection-color: @white@;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus, QSpinBox:focus,
QDoubleSpinBox:focus, QDateEdit:focus { border: 2px solid @primary@; padding: 12px 14px; }
QComboBox::drop-down { border: none; width: 36px; }
QComboBox::down-arrow { image: none; }
QLineEdit[error="true"], QTextEdit[error="true"], QPlainTextEdit[error="true"] {
    border: 1.5px solid @danger@;
}
QLineEdit[error="true"]:focus { border: 2px solid @danger@; }

QFrame[ktRole="divider"] { background: @borderSubtle@; border: none; max-height: 1px; min-height: 1px; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: @borderMedium@; border-radius: 3px; min-height: 32px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:horizontal { background: @borderMedium@; border-radius: 3px; min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

QListView, QTreeView, QTableView {
    background: @white@; border: 1px solid @borderSubtle@; border-radius: 12px;
    gridline-color: @borderSubtle@; selection-background-color: @primarySoft@; selection-color: @ink@;
}
QHeaderView::section {
    background: @surfaceBg@; color: @slate@; border: none; border-bottom: 1px solid @borderSubtle@;
    padding: 8px 12px; font-weight: 600;
}
QTabBar::tab {
    background: transparent; color: @muted@; padding: 10px 16px; border: none;
    border-bottom: 2px solid transparent; font-weight: 600;
}
QTabBar::tab:selected { color: @primary@; border-bottom: 2px solid @primary@; }
QTabWidget::pane { border: none; border-top: 1px solid @borderSubtle@; }
QMenu { background: @white@; border: 1px solid @borderSubtle@; border-radius: 10px; padding: 6px; }
QMenu::item { padding: 8px 16px; border-radius: 6px; color: @ink@; }
QMenu::item:selected { background: @primarySoft@; }
QToolTip { background: @ink@; color: @white@; border: none; border-radius: 6px; padding: 6px 8px; }
)";

} // namespace

// Fills a fresh copy of the template, so the result is a snapshot: after a preset change it has to
// be built and set again. Variants in the template hang on dynamic properties such as `ktVariant`,
// `tone`, `selected` and `error`, whose spelling must match what the widgets set. Inputs trade
// padding for border on focus, 13px + 1px against 12px + 2px, so the text stays 14px from the top
// edge and does not jump.
QString AppTheme::lightTheme()
{
    QString sheet = QString::fromLatin1(kSheet);
    // One entry for each slot name used in the template. A slot without an entry would stay in the
    // sheet as literal `@name@` text, so a new slot needs its line here too. `primaryQuarter` and
    // `dangerSoft` are the primary and danger colours at 25% and 8% opacity, which lets whatever
    // lies behind them show through.
    const QList<std::pair<const char *, QString>> fills{
        {"primaryQuarter", AppColors::css(AppColors::primary(), 0.25)},
        {"primaryDark", hex(AppColors::primaryDark())},
        {"primarySoft", hex(AppColors::primarySoft())},
        {"primary", hex(AppColors::primary())},
        {"borderSubtle", hex(AppColors::borderSubtle())},
        {"borderMedium", hex(AppColors::borderMedium())},
        {"surfaceBg", hex(AppColors::surfaceBg())},
        {"dangerSoft", AppColors::css(AppColors::danger(), 0.08)},
        {"danger", hex(AppColors::danger())},
        {"inputFill", hex(AppColors::inputFill())},
        {"ink", hex(AppColors::ink())},
        {"slate", hex(AppColors::slate())},
        {"muted", hex(AppColors::muted())},
        {"white", hex(AppColors::surface())},
    };
    // Each pass replaces every occurrence of one slot. The closing `@` is part of the search text,
    // so `@primary@` cannot match inside `@primaryDark@` and the order of the entries does not
    // matter.
    for (const auto &[name, value] : fills)
        sheet.replace(QLatin1Char('@') + QLatin1String(name) + QLatin1Char('@'), value);
    return sheet;
}

// Covers what is drawn from palette roles instead of sheet rules. Where both name a colour they
// use the same one: tooltips are white on ink and selected input text is white on primary in
// either place.
QPalette AppTheme::lightPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, AppColors::surfaceBg());
    palette.setColor(QPalette::WindowText, AppColors::ink());
    palette.setColor(QPalette::Base, AppColors::surface());
    palette.setColor(QPalette::AlternateBase, AppColors::surfaceBg());
    palette.setColor(QPalette::Text, AppColors::ink());
    palette.setColor(QPalette::Button, AppColors::surface());
    palette.setColor(QPalette::ButtonText, AppColors::ink());
    palette.setColor(QPalette::Highlight, AppColors::primary());
    palette.setColor(QPalette::HighlightedText, AppColors::surface());
    palette.setColor(QPalette::PlaceholderText, AppColors::muted());
    palette.setColor(QPalette::Link, AppColors::primary());
    palette.setColor(QPalette::ToolTipBase, AppColors::ink());
    palette.setColor(QPalette::ToolTipText, AppColors::surface());
    palette.setColor(QPalette::Mid, AppColors::borderSubtle());
    // The two-argument `setColor` above writes a role for all colour groups, so the disabled
    // overrides have to come after it; set earlier, they would be overwritten with ink.
    palette.setColor(QPalette::Disabled, QPalette::Text, AppColors::muted());
    palette.setColor(QPalette::Disabled, QPalette::WindowText, AppColors::muted());
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, AppColors::muted());
    return palette;
}

// Returns at once when the family is already known, so repeated calls do not register the files
// again. Otherwise it loads the matching files and asks the database once more; the results of the
// single loads are not looked at, since that last check decides. A missing or empty folder simply
// yields no files, and the answer is then false.
bool AppTheme::ensureInterFont()
{
    if (QFontDatabase::families().contains(AppTextStyles::family()))
        return true;
    const QDir folder(QString::fromLatin1(kInterFolder));
    // `entryList` returns bare file names, so `filePath` has to put the folder back in front.
    for (const QString &file : folder.entryList({QStringLiteral("Inter-*.otf"), QStringLiteral("Inter-*.ttf")}))
        QFontDatabase::addApplicationFont(folder.filePath(file));
    return QFontDatabase::families().contains(AppTextStyles::family());
}

// Can be called again at any time to switch presets. The preset goes in first because the palette
// and the sheet further down are made from it.
void AppTheme::apply(const ThemePreset &preset)
{
    AppColors::setPreset(preset);
    // The cast gives null when there is no application object or when it is not a QApplication.
    // The preset stays switched in that case, so `AppColors` already answers with the new colours,
    // but no font, palette or sheet is set.
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!application)
        return;
    // The result is ignored: without Inter, Qt substitutes another family and the theme is applied
    // all the same.
    ensureInterFont();
    // Sized in pixels, like the `font-size` rules in the sheet, which override this default for
    // the controls they name.
    QApplication::setFont(AppTextStyles::inter(14));
    QApplication::setPalette(lightPalette());
    application->setStyleSheet(lightTheme());
    // `update` only schedules a paint event and does nothing for a hidden widget, which paints
    // with the new colours once it is shown.
    for (QWidget *widget : QApplication::allWidgets())
        widget->update();
}

} // namespace kestrel
