/*
 * Keeps plug-ins in a vector, so names() and attachAll() both follow registration order. Lookups
 * scan it, and registerPlugin uses that scan to keep names unique.
 */
#include "engine/plugin_registry.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace kestrel::engine {

bool PluginRegistry::registerPlugin(const QString &name, Registrar registrar)
{
    // An empty registrar is refused here because attachAll calls each one unchecked.
    if (name.isEmpty() || !registrar || contains(name))
        return false;
    m_plugins.emplace_back(name, std::move(registrar));
    return true;
}

bool PluginRegistry::contains(const QString &name) const
{
    return std::any_of(m_plugins.begin(), m_plugins.end(), [&name](const auto &plugin) { return plugin.first == name; });
}

QStringList PluginRegistry::names() const
{
    QStringList result;
    for (const auto &[name, registrar] : m_plugins)
        result.append(name);
    return result;
}

void PluginRegistry::attachAll(Engine &engine) const
{
    for (const auto &[name, registrar] : m_plugins)
        registrar(engine);
}

} // namespace kestrel::engine
