#include "host/host_plugins.h"

#include "engine/plugin_registry.h"

namespace kestrel::host {

namespace {

// In-process: each of these is done by Qt inside the app (QDesktopServices, QFileDialog, QTimeZone,
// QPrinter and the like), so attaching one opens nothing of its own; the registration keeps the
// engine's plug-in set and order as the host delivers it.
constexpr const char *kPluginNames[] = {
    "kestrel.deep_links",
    "kestrel.file_selector",
    "kestrel.identity_auth",
    "kestrel.identity_core",
    "kestrel.time_zone",
    "kestrel.geolocation",
    "kestrel.printing",
    "kestrel.sharing",
    "kestrel.url_launcher",
};

} // namespace

QStringList hostPluginNames()
{
    QStringList names;
    for (const char *name : kPluginNames)
        names.append(QString::fromLatin1(name));
    return names;
}

void registerHostPlugins(engine::PluginRegistry &registry)
{
    for (const char *name : kPluginNames)
        registry.registerPlugin(QString::fromLatin1(name), [](engine::Engine &) {});
}

} // namespace kestrel::host
