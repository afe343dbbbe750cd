/*
 * Starts real engines on a probe app and checks how start-up can end: running with arguments and
 * root widget in place, or refused because the module is absent, is not a library, or returns
 * false from its entry. The probe app hands its arguments back over a messenger channel. The
 * folder layout is checked separately, without starting an engine.
 */
#include "engine/engine.h"

#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrel::engine;

namespace {

QStringList argumentsSeenByApp(Engine &engine)
{
    // Useful only after a successful run(), since the probe app sets this handler in its entry
    // function.
    return engine.messenger().invoke(QStringLiteral("probe/app"), {QStringLiteral("arguments"), {}}).value.toStringList();
}

} // namespace

TEST(Engine, LoadsTheAppModuleAndPassesArgumentsAsUtf8)
{
    auto project = EngineProject::fromDataDirectory(QStringLiteral(PROBE_DATA_DIR));
    // The non-ASCII texts would show a wrong decoding, and the empty one would show a dropped
    // argument: four go in and four must come back.
    project.entrypointArguments = {"--flag", "Zoë Müller", "", "€ 1,5"};
    Engine engine(project);

    ASSERT_TRUE(engine.run()) << engine.lastError().toStdString();
    EXPECT_EQ(argumentsSeenByApp(engine),
              (QStringList{QStringLiteral("--flag"), QStringLiteral("Zoë Müller"), QString(), QStringLiteral("€ 1,5")}));
    auto *root = qobject_cast<QLabel *>(engine.rootWidget());
    ASSERT_NE(root, nullptr);
    // The probe app creates its label without a parent, so the engine must have placed it in the
    // view.
    EXPECT_EQ(root->parentWidget(), engine.view());
}

TEST(Engine, ProjectFilesLiveInTheDataFolder)
{
    const auto project = EngineProject::fromDataDirectory(QStringLiteral("/opt/kestrel/data"));
    EXPECT_EQ(project.appModulePath, QStringLiteral("/opt/kestrel/data/app.so"));
    EXPECT_EQ(project.icuDataPath, QStringLiteral("/opt/kestrel/data/icudtl.dat"));
    EXPECT_EQ(project.assetsDirectory, QStringLiteral("/opt/kestrel/data/assets"));
}

TEST(Engine, ReportsWhyTheAppCannotStart)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());

    // Has to run while the folder is still empty, because the next case writes an app.so into it.
    Engine missing(EngineProject::fromDataDirectory(empty.path()));
    EXPECT_FALSE(missing.run());
    EXPECT_TRUE(missing.lastError().contains(QLatin1String("missing"))) << missing.lastError().toStdString();

    QFile notALibrary(empty.filePath(QStringLiteral("app.so")));
    ASSERT_TRUE(notALibrary.open(QIODevice::WriteOnly));
    notALibrary.write("not a shared library");
    // Closing flushes the buffered text, so the next engine finds a file with contents.
    notALibrary.close();
    Engine broken(EngineProject::fromDataDirectory(empty.path()));
    EXPECT_FALSE(broken.run());
    EXPECT_TRUE(broken.lastError().contains(QLatin1String("could not be loaded"))) << broken.lastError().toStdString();

    auto refusing = EngineProject::fromDataDirectory(QStringLiteral(PROBE_DATA_DIR));
    // On --fail the probe app returns false before it sets a root, hence the null check below.
    refusing.entrypointArguments = {"--fail"};
    Engine refused(refusing);
    EXPECT_FALSE(refused.run());
    EXPECT_EQ(refused.rootWidget(), nullptr);
}
