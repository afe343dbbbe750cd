/*
 * Ends a failed action: its technical text is logged in either case, the user's sentence is shown
 * only while the screen lives.
 */
#include "app/core/screen_action.h"

#include "app/core/app_logging.h"
#include "app/core/error_helper.h"

namespace kestrel::detail {

void reportActionFailure(const ActionScope &scope, const char *screenClass, const ScreenHooks &hooks,
                         const std::exception_ptr &failure)
{
    qCInfo(lcApp).noquote() << QStringLiteral("%1: an action failed%2: %3")
                                   .arg(QString::fromLatin1(screenClass),
                                        scope.alive() ? QString() : QStringLiteral(" after the screen closed"),
                                        ErrorHelper::textOf(failure));
    // A hook may refer to the screen, so the check comes before the call.
    if (scope.alive() && hooks.showError)
        hooks.showError(ErrorHelper::message(failure));
}

} // namespace kestrel::detail
