/*
 * Checks how plug-ins registered on an engine get attached: registration keeps a name and a
 * callback, and run() calls the callbacks before the app's entry. The first test covers refused
 * registrations and a single attach; the second covers order and timing.
 */
#include "engine/engine.h"
#include "engine/plugin_registry.h"

#include <gtest/gtest.h>

using namespace kestrel::engine;

TEST(PluginRegistry, AttachesEachPluginOnceWhenTheEngineRuns)
{
    Engine engine(EngineProject::fromDataDirectory(QStringLiteral(PROBE_DATA_DIR)));
    int attached = 0;
    ASSERT_TRUE(engine.plugins().registerPlugin(QStringLiteral("greeter"), [&attached](Engine &e) {
        ++attached;
        e.messenger().setHandler(QStringLiteral("plugins/greeter"), [](const MethodCall &) {
            return MethodReply::success(QStringLiteral("hi"));
        });
    }));
    // The 100 makes a wrong callback visible: the count would be 100 if this one replaced the
    // first and 101 if both ran, instead of 1.
    EXPECT_FALSE(engine.plugins().registerPlugin(QStringLiteral("greeter"), [&attached](Engine &) { attached += 100; }));
    EXPECT_FALSE(engine.plugins().registerPlugin(QString(), [](Engine &) {}));
    // A missing callback is refused at registration, so run() does not meet one it cannot call.
    EXPECT_FALSE(engine.plugins().registerPlugin(QStringLiteral("empty"), {}));
    EXPECT_EQ(engine.plugins().names(), QStringList{QStringLiteral("greeter")});

    ASSERT_TRUE(engine.run()) << engine.lastError().toStdString();
    EXPECT_EQ(attached, 1);
    // The handler ignores its call, so an empty one will do. The reply shows that a handler set
    // while attaching is still there after start-up.
    EXPECT_EQ(engine.messenger().invoke(QStringLiteral("plugins/greeter"), {}).value.toString(), QStringLiteral("hi"));
}

TEST(PluginRegistry, AttachesInRegistrationOrderBeforeTheAppStarts)
{
    Engine engine(EngineProject::fromDataDirectory(QStringLiteral(PROBE_DATA_DIR)));
    QStringList attached;
    // Names out of alphabetical order: the order of registration is the order of attaching.
    const QStringList names{QStringLiteral("zeta"), QStringLiteral("alpha"), QStringLiteral("mu")};
    for (const QString &name : names)
        ASSERT_TRUE(engine.plugins().registerPlugin(name, [&attached, name](Engine &e) {
            // Each plug-in is attached before the app's entry has set a root.
            if (!e.rootWidget())
                attached.append(name);
        }));
    EXPECT_EQ(engine.plugins().names(), names);
    ASSERT_TRUE(engine.run()) << engine.lastError().toStdString();
    // Checks order and timing together: a plug-in attached after the root was set would be absent
    // from the list.
    EXPECT_EQ(attached, names);
}
