#pragma once

#include "platform/router/route.h"

#include <QString>

#include <vector>

namespace kestrel {

// A route whose screen is not built yet: it stands in the table, showing what it would open.
router::Route placeholderRoute(QString path, const QString &screenName, std::vector<router::Route> children = {});

} // namespace kestrel
