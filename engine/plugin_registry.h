#pragma once

#include <QString>

#include <functional>
#include <map>

namespace kestrel::engine {

class Engine;

// Plug-ins the host registers by name; each one is attached to the engine when the engine starts.
class PluginRegistry {
public:
    using Registrar = std::function<void(Engine &engine)>;

    // Registering a name twice keeps the first registration: a plug-in attaches once.
    bool registerPlugin(const QString &name, Registrar registrar);
    bool contains(const QString &name) const;
    QStringList names() const;

    void attachAll(Engine &engine) const;

private:
    std::map<QString, Registrar> m_plugins;
};

} // namespace kestrel::engine
