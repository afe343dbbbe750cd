#include "engine/plugin_registry.h"

#include <QStringList>

#include <utility>

namespace kestrel::engine {

bool PluginRegistry::registerPlugin(const QString &name, Registrar registrar)
{
    if (name.isEmpty() || !registrar)
        return false;
    return m_plugins.emplace(name, std::move(registrar)).second;
}

bool PluginRegistry::contains(const QString &name) const
{
    return m_plugins.contains(name);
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
