#pragma once

#include <QList>
#include <QString>

namespace kestrel {

// A row of the side rail; a divider has no path, icon or label.
struct SideNavEntry {
    QString path;
    QString icon;
    QString label;
    bool divider = false;
};

// An item of the bottom bar of narrow windows.
struct NavItem {
    QString path;
    QString icon;
    QString activeIcon;
    QString label;
};

// An item of the More sheet.
struct MoreItem {
    QString path;
    QString title;
    QString subtitle;
    QString icon;
};

// The owner shell's destinations (constant lists) and the rules that pick the active ones.
class ShellDestinations {
public:
    static constexpr int kMoreIndex = 4;

    static const QList<SideNavEntry> &sideNavEntries();
    static const SideNavEntry &settingsEntry();
    static const QList<NavItem> &navItems();
    static const QList<MoreItem> &moreItems();

    // The selected bottom-bar index for a location: Home, Quotes, Invoices, Clients (with Deals),
    // otherwise More.
    static int currentNavIndex(const QString &location);
    // A rail entry is active when the location starts with its path.
    static bool isActive(const QString &location, const QString &path);
    // The icon font knows plain names; the "_rounded" and "_outlined" variants draw as the plain one.
    static QString glyph(const QString &iconName);
};

} // namespace kestrel
