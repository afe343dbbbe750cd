/*
 * Maps each text role to one row of size, weight, letter spacing and line height, and builds
 * fonts, tag names and labels from that row. A label gets only its font and a `textRole` property
 * here; the application style sheet matches the property and supplies the colour. `colour` gives
 * the same choice to code that needs a QColor directly, so its cases and the sheet's `textRole`
 * rules have to agree.
 */
#include "app/ui/app_text_styles.h"

#include "app/ui/app_colors.h"

#include <QLabel>
#include <QVariant>

namespace kestrel {

namespace {

struct Style {
    // Spelled exactly as in the sheet's `textRole` selectors; a role without a selector there,
    // such as `cardTitle`, keeps the general ink colour.
    const char *name;
    int size;
    int weight;
    qreal letterSpacing;
    qreal lineHeight;
};

Style style(TextRole role)
{
    switch (role) {
    case TextRole::Display: return {"display", 36, 700, -1.2, 1.1};
    case TextRole::PageHeading: return {"pageHeading", 28, 700, -0.8, 1.2};
    case TextRole::SectionTitle: return {"sectionTitle", 20, 600, -0.4, 1.3};
    case TextRole::CardTitle: return {"cardTitle", 16, 600, -0.2, 1.35};
    case TextRole::Body: return {"body", 15, 400, 0, 1.55};
    case TextRole::SecondaryBody: return {"secondaryBody", 14, 400, 0, 1.5};
    case TextRole::Caption: return {"caption", 12, 400, 0, 1.45};
    case TextRole::Small: return {"small", 11, 400, 0, 1.4};
    case TextRole::Overline: return {"overline", 11, 600, 1.0, 1.4};
    }
    // Reached only by a value outside the enumerators, which then gets the body row.
    return {"body", 15, 400, 0, 1.55};
}

} // namespace

QString AppTextStyles::family()
{
    return QStringLiteral("Inter");
}

QFont AppTextStyles::inter(int pixelSize, int weight, qreal letterSpacing)
{
    QFont font(family());
    font.setPixelSize(pixelSize);
    // Qt 6 font weights share the 1 to 1000 scale of style sheets, so 600 casts straight to
    // DemiBold.
    font.setWeight(static_cast<QFont::Weight>(weight));
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QFont AppTextStyles::font(TextRole role)
{
    const Style s = style(role);
    return inter(s.size, s.weight, s.letterSpacing);
}

QColor AppTextStyles::colour(TextRole role)
{
    switch (role) {
    case TextRole::SecondaryBody: return AppColors::slate();
    case TextRole::Caption:
    case TextRole::Small:
    case TextRole::Overline: return AppColors::muted();
    default: return AppColors::ink();
    }
}

qreal AppTextStyles::lineHeight(TextRole role)
{
    return style(role).lineHeight;
}

QString AppTextStyles::roleName(TextRole role)
{
    return QString::fromLatin1(style(role).name);
}

QLabel *AppTextStyles::label(const QString &text, TextRole role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    apply(*label, role);
    return label;
}

QLabel *AppTextStyles::caption(const QString &text, QWidget *parent)
{
    return label(text, TextRole::Caption, parent);
}

void AppTextStyles::apply(QLabel &label, TextRole role)
{
    label.setFont(font(role));
    label.setProperty("textRole", roleName(role));
}

} // namespace kestrel
