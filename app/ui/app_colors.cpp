/*
 * Supplies the application's colours, gradients and shadows from one active theme preset plus a
 * set of fixed colours. The accessors read the preset at each call, so setPreset() affects later
 * calls, while a QColor already handed out keeps its value. Derived shades go through
 * shiftLightness(), which converts to HSL, moves the lightness and converts back by way of
 * hueToChannel() and toByte().
 */
#include "app/ui/app_colors.h"

#include <algorithm>
#include <cmath>

namespace kestrel {

namespace {

// Returns a reference to the pointer itself so that setPreset() can redirect it. The local static
// is set on first use, to the first preset in the list.
const ThemePreset *&active()
{
    static const ThemePreset *preset = &ThemePreset::all().first();
    return preset;
}

// Gives one RGB channel from the hue position t, where p is the lowest and q the highest channel
// value. The result rises from p to q over the first sixth, holds q up to one half, falls back
// until two thirds and then stays at p. Callers pass the hue shifted by a third, so t can leave
// 0..1 by less than one turn and is wrapped once.
double hueToChannel(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 1.0 / 2)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

int toByte(double channel)
{
    return std::clamp(static_cast<int>(std::lround(channel * 255)), 0, 255);
}

} // namespace

const ThemePreset &AppColors::preset()
{
    return *active();
}

// Only the id of the argument is used, so the caller's object need not outlive the call.
void AppColors::setPreset(const ThemePreset &preset)
{
    // Presets live in the constant list, so the one with that id is the one to point at.
    active() = &ThemePreset::fromId(preset.id);
}

QColor AppColors::primary() { return preset().primary; }
QColor AppColors::accent() { return preset().accent; }
QColor AppColors::primarySoft() { return preset().primarySoft; }
QColor AppColors::primaryLight() { return preset().primaryLight; }
QColor AppColors::sidebarBg() { return preset().sidebarBg; }
QColor AppColors::sidebarActive() { return preset().sidebarActive; }
QColor AppColors::sidebarMuted() { return preset().sidebarMuted; }
QColor AppColors::surfaceBg() { return preset().surfaceBg; }
QColor AppColors::borderSubtle() { return preset().borderSubtle; }
QColor AppColors::gradientEnd() { return preset().gradientEnd; }

// The delta is an absolute step on the 0..1 lightness scale, not a percentage of the current one:
// 0.50 becomes 0.40.
QColor AppColors::primaryDark() { return shiftLightness(primary(), -0.10); }
QColor AppColors::accentSoft() { return shiftLightness(primarySoft(), 0.02); }
QColor AppColors::borderMedium() { return shiftLightness(borderSubtle(), -0.06); }
QColor AppColors::iconBg(const QColor &colour) { return shiftLightness(colour, 0.06); }

QLinearGradient AppColors::sidebarRichGradient() { return solid(sidebarBg()); }
QLinearGradient AppColors::heroGradient() { return solid(primaryLight()); }
QLinearGradient AppColors::thresholdGradient() { return solid(primaryLight()); }
QLinearGradient AppColors::iconGradient(const QColor &colour) { return solid(iconBg(colour)); }

QList<AppShadow> AppColors::shadowPrimary()
{
    QColor colour = primary();
    colour.setAlphaF(0.22f);
    return {AppShadow{colour, QPointF(0, 4), 16, -2}};
}

// The fixed colours from here to surface() do not depend on the preset. This fromRgb() overload
// ignores the alpha byte, so they are opaque.
QColor AppColors::ink() { return QColor::fromRgb(0xFF0F172A); }
QColor AppColors::slate() { return QColor::fromRgb(0xFF475569); }
QColor AppColors::muted() { return QColor::fromRgb(0xFF94A3B8); }
QColor AppColors::danger() { return QColor::fromRgb(0xFFDC2626); }
QColor AppColors::success() { return QColor::fromRgb(0xFF059669); }
QColor AppColors::warning() { return QColor::fromRgb(0xFFD97706); }
QColor AppColors::info() { return QColor::fromRgb(0xFF0EA5E9); }
QColor AppColors::inputFill() { return QColor::fromRgb(0xFFF8FAFC); }
QColor AppColors::surface() { return QColor(Qt::white); }

QColor AppColors::shiftLightness(const QColor &colour, double delta)
{
    // The standard RGB/HSL conversion in doubles: QColor's own HSL is integer-based and drifts.
    const double r = colour.redF();
    const double g = colour.greenF();
    const double b = colour.blueF();
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double chroma = max - min;
    const double lightness = (max + min) / 2;
    // Pure black and pure white would divide by zero here, so they count as unsaturated.
    const double saturation = lightness >= 1.0 || lightness <= 0.0 ? 0.0 : chroma / (1 - std::abs(2 * lightness - 1));
    double hue = 0;
    if (chroma > 0) {
        // Negative when red is the largest and blue exceeds green; the correction below adds a
        // full turn.
        if (max == r)
            hue = std::fmod((g - b) / chroma, 6.0);
        else if (max == g)
            hue = (b - r) / chroma + 2;
        else
            hue = (r - g) / chroma + 4;
        hue /= 6;
        if (hue < 0)
            hue += 1;
    }

    // Worked through for (220, 38, 38) with delta -0.10: lightness 0.506 becomes 0.406 and
    // saturation is 0.722, so q is 0.699 and p 0.113, which gives (178, 29, 29).
    const double l = std::clamp(lightness + delta, 0.0, 1.0);
    double outR = l;
    double outG = l;
    double outB = l;
    // Greys skip this and keep all three channels equal to the lightness.
    if (saturation > 0) {
        const double q = l < 0.5 ? l * (1 + saturation) : l + saturation - l * saturation;
        const double p = 2 * l - q;
        outR = hueToChannel(p, q, hue + 1.0 / 3);
        outG = hueToChannel(p, q, hue);
        outB = hueToChannel(p, q, hue - 1.0 / 3);
    }
    return QColor(toByte(outR), toByte(outG), toByte(outB), colour.alpha());
}

// Both stops have the same colour, so callers that need a gradient get a flat fill. ObjectMode
// makes the 0..1 coordinates span the painted object.
QLinearGradient AppColors::solid(const QColor &colour)
{
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, colour);
    gradient.setColorAt(1, colour);
    return gradient;
}

QString AppColors::css(const QColor &colour, double alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(alpha);
}

} // namespace kestrel
