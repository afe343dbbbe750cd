#pragma once

#include <QString>
#include <QStringList>

namespace kestrel {

// Which reasons a listener reloads on: whole reasons ("companion_notifications_updated") and first
// words ("project" matches "project_saved"). An empty filter hears every reason.
struct RefreshReasonFilter {
    QStringList wholeReasons;
    QStringList firstWords;

    bool accepts(const QString &reason) const;
    // The text before the first "_": "quote" for "quote_status_updated".
    static QString firstWordOf(const QString &reason);
};

} // namespace kestrel
