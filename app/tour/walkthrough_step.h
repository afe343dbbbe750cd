#pragma once

#include <QList>
#include <QString>

namespace kestrel {

// Whose tour: the owner's over the owner shell, or the employee's over the companion shell.
enum class WalkthroughAudience { Owner, Companion };

// One coach card of the guided tour: the area it explains and the route that shows that area.
struct WalkthroughStep {
    WalkthroughAudience audience;
    QString routePrefix; // the step matches a location that begins with this
    QString route;       // where the step opens
    QString title;
    QString body;
    bool highlightNavigation;

    // The route without a final "/"; "/" alone stays "/".
    QString navigationPath() const;

    static const QList<WalkthroughStep> &ownerSteps();
    static const QList<WalkthroughStep> &companionSteps();
    static const QList<WalkthroughStep> &stepsFor(WalkthroughAudience audience);

    // The first step, in list order, whose prefix the location begins with; -1 when none does.
    static int firstMatching(const QList<WalkthroughStep> &steps, const QString &location);
};

} // namespace kestrel
