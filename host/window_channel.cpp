/*
 * Turns method names from the window channel into actions on a Qt widget. A known name answers
 * success even when the window is null; any other name gets notImplemented, and the call's
 * arguments are not read.
 */
#include "host/window_channel.h"

#include <QMetaObject>
#include <QWidget>
#include <QWindow>

namespace kestrel::host {

engine::MethodReply handleWindowCommand(QWidget *window, const engine::MethodCall &call)
{
    using engine::MethodReply;
    const QString &method = call.method;
    if (method == QLatin1String("startDrag")) {
        // The handle is null until the widget has a native window; a drag before that does
        // nothing.
        if (window && window->windowHandle())
            window->windowHandle()->startSystemMove();
        return MethodReply::success();
    }
    if (method == QLatin1String("minimize")) {
        if (window)
            window->showMinimized();
        return MethodReply::success();
    }
    if (method == QLatin1String("maximize")) {
        if (window) {
            if (window->isMaximized())
                window->showNormal();
            else
                window->showMaximized();
        }
        return MethodReply::success();
    }
    if (method == QLatin1String("close")) {
        // Posted, so the caller gets its reply before the window goes.
        if (window)
            QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
        return MethodReply::success();
    }
    return MethodReply::notImplemented();
}

} // namespace kestrel::host
