#include "engine/app_entry.h"
#include "engine/engine.h"

#include <QLabel>
#include <QStringList>

namespace {
QStringList receivedArguments;
}

// Answers "arguments" on its own channel with what the engine passed in, so tests see it through the
// same road the host and the app use.
KESTREL_APP_EXPORT bool kestrel_app_main(kestrel::engine::Engine &engine, const std::vector<std::string> &arguments)
{
    receivedArguments.clear();
    for (const auto &argument : arguments)
        receivedArguments.append(QString::fromUtf8(argument.data(), static_cast<qsizetype>(argument.size())));
    if (receivedArguments.contains(QStringLiteral("--fail")))
        return false;

    engine.messenger().setHandler(QStringLiteral("probe/app"), [](const kestrel::engine::MethodCall &call) {
        if (call.method == QLatin1String("arguments"))
            return kestrel::engine::MethodReply::success(receivedArguments);
        return kestrel::engine::MethodReply::notImplemented();
    });
    engine.setRootWidget(new QLabel(QStringLiteral("probe")));
    return true;
}
