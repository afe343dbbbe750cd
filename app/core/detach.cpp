/*
 * Writes the warning for a failure that escaped a detached task, naming the object it worked for
 * if there was one.
 */
#include "app/core/detach.h"

#include "app/core/app_logging.h"
#include "app/core/error_helper.h"

namespace kestrel::detail {

void logEscapedFailure(const std::exception_ptr &failure, const QPointer<QObject> &context,
                       const char *contextClass) noexcept
{
    try {
        QString owner;
        if (contextClass) {
            owner = QString::fromLatin1(contextClass);
            // The class name is passed in separately, so it can be printed even after the QPointer
            // has become null; objectName() is read only from a live object.
            if (!context)
                owner += QStringLiteral(" (gone by then)");
            else if (!context->objectName().isEmpty())
                owner += QStringLiteral(" \"%1\"").arg(context->objectName());
        }
        const QString where = owner.isEmpty() ? QString() : QStringLiteral(" of ") + owner;
        qCWarning(lcApp).noquote() << QStringLiteral("A background task%1 failed: %2").arg(where, ErrorHelper::textOf(failure));
    } catch (...) {
        // Logging must not be what ends the program.
    }
}

} // namespace kestrel::detail
