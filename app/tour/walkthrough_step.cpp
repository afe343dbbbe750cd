/*
 * Holds the fixed step lists of both tours and the lookups on them. stepsFor() picks a list,
 * firstMatching() turns a location into a position in it, and navigationPath() gives the path to
 * open for a step. A step has two paths: routePrefix decides whether a location belongs to it, and
 * route is where it opens. Positions in these lists are what the controller saves as progress.
 */
#include "app/tour/walkthrough_step.h"

namespace kestrel {

namespace {

// Owner steps use one path both as prefix and as route. The navigation band is on unless a step
// turns it off.
WalkthroughStep owner(const char *route, const char *title, const char *body, bool highlight = true)
{
    const QString path = QString::fromUtf8(route);
    return {WalkthroughAudience::Owner, path, path, QString::fromUtf8(title), QString::fromUtf8(body), highlight};
}

// Prefix and route are separate here because a step can match deeper pages than the one it opens.
WalkthroughStep companion(const char *prefix, const char *route, const char *title, const char *body,
                          bool highlight)
{
    return {WalkthroughAudience::Companion, QString::fromUtf8(prefix), QString::fromUtf8(route),
            QString::fromUtf8(title), QString::fromUtf8(body), highlight};
}

} // namespace

QString WalkthroughStep::navigationPath() const
{
    // "/w/projects/" becomes "/w/projects". The size test keeps a lone "/" from turning into an
    // empty path.
    if (route.size() > 1 && route.endsWith(QLatin1Char('/')))
        return route.chopped(1);
    return route;
}

const QList<WalkthroughStep> &WalkthroughStep::ownerSteps()
{
    // Built on the first call and kept until the program ends, so the controller can hold a
    // reference to it. Order matters: the stored progress is a bare index, so 4 means /fleet, and
    // inserting or moving an entry makes saved indexes point at other steps.
    static const QList<WalkthroughStep> steps = {
        owner("/dashboard", "Welcome to Kestrel SA",
              "This walkthrough shows the fastest way to start recording your business."),
        owner("/quotes", "Create your first Quote",
              "Quotes are the starting point for sales. Add clients, then create and send a quote."),
        owner("/clients", "Add Clients",
              "Store client names/emails/addresses so quotes and invoices stay consistent."),
        owner("/invoices", "Generate Invoices", "Turn a quote into an invoice when it\u2019s billable."),
        owner("/fleet", "Fleet & Vehicles", "Track vehicles, trips, and live fleet activity from one place."),
        owner("/finance/expenses", "Record Expenses",
              "Capture expenses on the day they happen, with correct VAT treatment and categories."),
        owner("/deals", "Manage Deals", "Track sales opportunities from first contact to quotation stage."),
        owner("/products", "Work with Products",
              "Maintain your product catalog and use it consistently across documents."),
        owner("/projects", "Plan with Projects", "Organize client work and keep tasks/work details in one place."),
        owner("/jobcards", "Use Job Cards", "Create job cards to manage daily work sheets and related information."),
        owner("/finance/funds", "Manage Funds",
              "Track cash flow including funds and deposits for smoother bookkeeping."),
        owner("/hr", "Team & HR", "Add and manage team members to support projects, job cards, and workflows."),
        owner("/support", "Support Tickets",
              "Raise, track, and resolve support tickets for issues that need attention."),
        owner("/settings", "Settings & Guide", "Open Settings to configure your company and review the Usage Guide."),
        owner("/admin/timesheets", "Export Timesheets", "Export company timesheets for reporting and record keeping."),
        owner("/compliance", "Compliance Vault",
              "Store and manage compliance documents including CIPC and related files."),
        owner("/sars", "SARS Reporting", "Use the SARS module tools to support tax reporting workflows."),
        owner("/settings/guide", "Usage Guide", "Open the Usage Guide for deeper workflow tips and export guidance.",
              false),
    };
    return steps;
}

const QList<WalkthroughStep> &WalkthroughStep::companionSteps()
{
    // The second and third steps both open /w/projects, but the third has the prefix /w/projects/
    // with a final slash. The list itself does not match that prefix, so moving to the third step
    // from inside a project stays there, while from elsewhere it opens the list.
    static const QList<WalkthroughStep> steps = {
        companion("/w/clock", "/w/clock", "Clock in",
                  "Start your day and begin tracking work using your clock workflow.", true),
        companion("/w/projects", "/w/projects", "Open Projects",
                  "Projects organize tasks and work details for each client.", true),
        companion("/w/projects/", "/w/projects", "Tasks in a Project",
                  "Inside a project you can view and update tasks as work happens.", false),
        companion("/w/fleet/trips", "/w/fleet/trips", "Trips & History",
                  "Log trips and review your trip history from fleet workflows.", false),
        companion("/w/support", "/w/support", "Support Ticket",
                  "If something goes wrong, raise a ticket and describe the issue.", false),
    };
    return steps;
}

// The result refers to one of the two static lists, so it stays valid after the call.
const QList<WalkthroughStep> &WalkthroughStep::stepsFor(WalkthroughAudience audience)
{
    return audience == WalkthroughAudience::Owner ? ownerSteps() : companionSteps();
}

int WalkthroughStep::firstMatching(const QList<WalkthroughStep> &steps, const QString &location)
{
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // Plain text comparison, with list order deciding between overlapping prefixes:
        // /settings/guide begins with /settings, so it gives index 13 and not 17, and
        // /w/projects/7 gives 1 in the companion list.
        if (location.startsWith(steps.at(i).routePrefix))
            return int(i);
    }
    // The controller takes -1 as "keep the current step".
    return -1;
}

} // namespace kestrel
