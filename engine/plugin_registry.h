#pragma once

#include "engine/engine_export.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace kestrel::engine {

class Engine;

// Plug-ins the host registers by name; each one is attached to the engine when the engine starts, in the
// order they were registered (a later plug-in may build on an earlier one's channels).
class KESTREL_ENGINE_EXPORT PluginRegistry {
public:
    using Registrar = std::function<void(Engine &engine)>;

    // Registering a name twice keeps the first registration: a plug-in attaches once.
    bool registerPlugin(const QString &name, Registrar registrar);
    bool contains(const QString &name) const;
    QStringList names() const;

    void attachAll(Engine &engine) const;

private:
    std::vector<std::pair<QString, Registrar>> m_plugins;
};

} // namespace kestrel::engine
