#pragma once

#include "engine/engine_export.h"

#include <QString>

#include <string>
#include <vector>

namespace kestrel::engine {

// Where the engine finds what it runs: the assets folder, the locale data file and the app module,
// all inside one data folder, plus the arguments handed to the app's entry point (UTF-8).
struct KESTREL_ENGINE_EXPORT EngineProject {
    QString dataDirectory;
    QString assetsDirectory;
    QString icuDataPath;
    QString appModulePath;
    std::vector<std::string> entrypointArguments;

    static EngineProject fromDataDirectory(const QString &dataDirectory);
};

} // namespace kestrel::engine
