#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace kestrel {

// One of the built-in colour presets the whole interface is coloured from. The company settings
// keep only the id; `fromId` turns it back into the preset.
struct ThemePreset {
    QString id;
    QString name;
    QString icon; // Material icon name
    QColor primary;
    QColor accent;
    QColor primarySoft;
    QColor primaryLight;
    QColor sidebarBg;
    QColor sidebarActive;
    QColor sidebarMuted;
    QColor surfaceBg;
    QColor borderSubtle;
    QColor gradientEnd;

    // The twelve presets in display order; the first is the default.
    static const QList<ThemePreset> &all();
    // The preset whose id equals `id` exactly, otherwise the default. Never fails.
    static const ThemePreset &fromId(const QString &id);
};

} // namespace kestrel
