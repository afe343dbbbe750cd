/*
 * Derives the engine's paths from one data folder by fixed names, made absolute against the
 * current directory if relative; nothing is checked for existence here.
 */
#include "engine/engine_project.h"

#include <QDir>

namespace kestrel::engine {

EngineProject EngineProject::fromDataDirectory(const QString &dataDirectory)
{
    const QDir data(dataDirectory);
    EngineProject project;
    project.dataDirectory = data.absolutePath();
    project.assetsDirectory = data.absoluteFilePath(QStringLiteral("assets"));
    project.icuDataPath = data.absoluteFilePath(QStringLiteral("icudtl.dat"));
    project.appModulePath = data.absoluteFilePath(QStringLiteral("app.so"));
    return project;
}

} // namespace kestrel::engine
