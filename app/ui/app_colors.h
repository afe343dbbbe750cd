#pragma once

#include "app/ui/theme_preset.h"

#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QPointF>
#include <QString>

namespace kestrel {

// A drop shadow as the theme describes it; painters turn it into soft layers.
struct AppShadow {
    QColor colour;
    QPointF offset;
    qreal blurRadius = 0;
    qreal spreadRadius = 0;
};

// The colours every screen and control reads: the slots of the active preset, colours derived from
// them, flat "gradients", one shadow and the fixed colours that never change with the preset.
// Nothing is cached: each getter reads the active preset when called.
class AppColors {
public:
    // The active preset. Only the theme (applied by the root) writes it.
    static const ThemePreset &preset();
    static void setPreset(const ThemePreset &preset);

    // The colour at the given opacity as a style sheet value ("rgba(r,g,b,a)").
    static QString css(const QColor &colour, double alpha);

    static QColor primary();
    static QColor accent();
    static QColor primarySoft();
    static QColor primaryLight();
    static QColor sidebarBg();
    static QColor sidebarActive();
    static QColor sidebarMuted();
    static QColor surfaceBg();
    static QColor borderSubtle();
    static QColor gradientEnd();

    static QColor primaryDark();
    static QColor accentSoft();
    static QColor borderMedium();
    static QColor iconBg(const QColor &colour);

    // Flat fills spanning the painted box from top-left to bottom-right.
    static QLinearGradient sidebarRichGradient();
    static QLinearGradient heroGradient();
    static QLinearGradient thresholdGradient();
    static QLinearGradient iconGradient(const QColor &colour);

    static QList<AppShadow> shadowPrimary();

    // Fixed colours.
    static QColor ink();
    static QColor slate();
    static QColor muted();
    static QColor danger();
    static QColor success();
    static QColor warning();
    static QColor info();
    static QColor inputFill();
    static QColor surface();

    // HSL lightness shift, clamped to 0..1; hue, saturation and alpha are kept.
    static QColor shiftLightness(const QColor &colour, double delta);
    static QLinearGradient solid(const QColor &colour);
};

} // namespace kestrel
