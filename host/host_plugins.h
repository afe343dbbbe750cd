#pragma once

#include <QStringList>

namespace kestrel::engine {
class PluginRegistry;
}

namespace kestrel::host {

// The nine plug-ins the host gives the engine, in the order they attach. None for notifications:
// desktop notices are the app's own.
QStringList hostPluginNames();
void registerHostPlugins(engine::PluginRegistry &registry);

} // namespace kestrel::host
