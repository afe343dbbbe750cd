/*
 * Holds the single definition of the log category for the program.
 */
#include "app/core/app_logging.h"

namespace kestrel {

Q_LOGGING_CATEGORY(lcApp, "kestrel.app")

} // namespace kestrel
