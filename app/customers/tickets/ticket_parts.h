#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

namespace kestrel {

// What the three ticket screens show alike: the priority's accent, the dates in the owner's local
// time and the forms a ticket opens for its client.
namespace TicketParts {

// "urgent" red, "high" amber, "medium" sky blue, anything else slate.
QColor priorityAccent(const QString &priority);
// "Mar 5, 2025" of the moment's local date.
QString localDate(const QDateTime &moment);
// "Mar 5, 2025 14:30" in local time.
QString localStamp(const QDateTime &moment);
// "TK-0001 · Acme · Mar 5, 2025"; a missing or blank client reads "No client".
QString rowSubtitle(const QString &number, const std::optional<QString> &clientName, const QDateTime &createdAt);

// `path` with `?clientName=` and the name percent-encoded, or `path` alone for a blank name.
QString documentLocation(const QString &path, const std::optional<QString> &clientName);

} // namespace TicketParts

} // namespace kestrel
