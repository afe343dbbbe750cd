#pragma once

#include <QLoggingCategory>

namespace kestrel {

// The app module's log: what goes wrong out of the user's sight (a background task that failed,
// a screen action's technical detail). Filter with QT_LOGGING_RULES="kestrel.app.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcApp)

} // namespace kestrel
