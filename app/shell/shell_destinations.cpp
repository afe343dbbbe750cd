/*
 * Holds the fixed tables behind the shell's navigation and the string rules that tie a location to
 * them. The tables are function-local statics, built on the first call and handed out by
 * reference, so callers can keep the references and nothing is copied. The rail, the bottom bar
 * and the More sheet each read their own table, and the path is the value that joins them. A
 * destination added to one table does not appear in the others by itself.
 */
#include "app/shell/shell_destinations.h"

namespace kestrel {

const QList<SideNavEntry> &ShellDestinations::sideNavEntries()
{
    // One divider value is copied into the list at each break. Its empty path matters too, because
    // isActive() rejects an empty path.
    static const SideNavEntry divider{{}, {}, {}, true};
    static const QList<SideNavEntry> entries{
        {"/dashboard", "grid_view_rounded", "Dashboard"},
        {"/quotes", "request_quote_outlined", "Quotes"},
        {"/invoices", "receipt_long_outlined", "Invoices"},
        {"/clients", "people_outline_rounded", "Clients"},
        {"/deals", "handshake_outlined", "Deals"},
        divider,
        {"/products", "inventory_2_outlined", "Products"},
        {"/fleet", "directions_car_outlined", "Fleet"},
        {"/fleet/live-map", "map_outlined", "Fleet Map"},
        {"/fleet/report-by-driver", "bar_chart_outlined", "Fleet Reports"},
        {"/projects", "folder_outlined", "Projects"},
        {"/jobcards", "assignment_outlined", "Job Cards"},
        {"/finance/expenses", "account_balance_wallet_outlined", "Expenses"},
        {"/finance/funds", "savings_outlined", "Funds"},
        divider,
        {"/hr", "badge_outlined", "Team"},
        {"/support", "support_agent_outlined", "Support"},
        {"/admin/timesheets", "schedule_outlined", "Timesheets"},
        {"/compliance", "verified_user_outlined", "Compliance"},
        {"/sars", "assessment_outlined", "SARS"},
    };
    return entries;
}

// Kept apart from sideNavEntries() because the rail places this row below the scrolling list,
// where it stays in view.
const SideNavEntry &ShellDestinations::settingsEntry()
{
    static const SideNavEntry settings{"/settings", "settings_outlined", "Settings"};
    return settings;
}

// The order is a contract with currentNavIndex(), which returns positions in this list as plain
// numbers. "/more" stands at position 4, the value of kMoreIndex, so moving or inserting an item
// means changing both.
const QList<NavItem> &ShellDestinations::navItems()
{
    static const QList<NavItem> items{
        {"/dashboard", "grid_view_rounded", "grid_view_rounded", "Home"},
        {"/quotes", "request_quote_outlined", "request_quote", "Quotes"},
        {"/invoices", "receipt_long_outlined", "receipt_long", "Invoices"},
        {"/clients", "people_outline_rounded", "people_rounded", "Clients"},
        {"/more", "menu_rounded", "menu_rounded", "More"},
    };
    return items;
}

// Lists the rail destinations that have no place in the bottom bar, plus Settings, so a narrow
// window reaches the same paths as a wide one.
const QList<MoreItem> &ShellDestinations::moreItems()
{
    static const QList<MoreItem> items{
        {"/deals", "Deals", "Sales pipeline", "handshake_outlined"},
        {"/products", "Products", "Catalog & pricing", "inventory_2_outlined"},
        {"/fleet", "Fleet", "Vehicles & maintenance", "directions_car_outlined"},
        {"/fleet/live-map", "Fleet Map", "On-duty personnel & vehicles", "map_outlined"},
        {"/fleet/report-by-driver", "Fleet Reports", "Maintenance & service reports", "bar_chart_outlined"},
        {"/projects", "Projects", "Task management", "folder_outlined"},
        {"/jobcards", "Job Cards", "Daily work sheets & signatures", "assignment_outlined"},
        {"/finance/expenses", "Expenses", "Track spending", "account_balance_wallet_outlined"},
        {"/finance/funds", "Funds & Deposits", "Cash in & starting balance", "savings_outlined"},
        {"/hr", "Team", "HR & payroll", "badge_outlined"},
        {"/support", "Support", "Tickets & help", "support_agent_outlined"},
        {"/admin/timesheets", "Timesheets", "Export company timesheets", "schedule_outlined"},
        {"/compliance", "Compliance", "CIPC & documents", "verified_user_outlined"},
        {"/sars", "SARS", "Tax reporting", "assessment_outlined"},
        {"/settings", "Settings", "Company profile", "settings_outlined"},
    };
    return items;
}

int ShellDestinations::currentNavIndex(const QString &location)
{
    if (location.startsWith(QLatin1String("/dashboard")))
        return 0;
    if (location.startsWith(QLatin1String("/quotes")))
        return 1;
    if (location.startsWith(QLatin1String("/invoices")))
        return 2;
    // Deals has no bottom-bar item of its own and counts as Clients, although it is opened from
    // the More sheet: "/deals/5" gives 3.
    if (location.startsWith(QLatin1String("/clients")) || location.startsWith(QLatin1String("/deals")))
        return 3;
    return kMoreIndex;
}

bool ShellDestinations::isActive(const QString &location, const QString &path)
{
    // Every string starts with an empty one, so without the first test an entry with no path would
    // be active at each location.
    return !path.isEmpty() && location.startsWith(path);
}

QString ShellDestinations::glyph(const QString &iconName)
{
    QString name = iconName;
    // Each suffix is tried once, in this order: "grid_view_rounded" becomes "grid_view" and
    // "badge_outlined" becomes "badge". "people_outline_rounded" becomes "people_outline" and
    // stops there, since that does not end in "_outlined".
    for (const QLatin1String suffix : {QLatin1String("_rounded"), QLatin1String("_outlined")}) {
        if (name.endsWith(suffix))
            name.chop(suffix.size());
    }
    return name;
}

} // namespace kestrel
