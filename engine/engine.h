#pragma once

#include "engine/engine_export.h"
#include "engine/engine_project.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace kestrel::engine {

// Runs the app module inside a view that the host places in its window. The host and the app meet
// only here: the entry-point arguments at start, named method channels afterwards.
class KESTREL_ENGINE_EXPORT Engine {
public:
    explicit Engine(EngineProject project);
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    const EngineProject &project() const { return m_project; }
    Messenger &messenger() { return m_messenger; }
    PluginRegistry &plugins() { return m_plugins; }

    // The view the app draws into; the host owns where it sits, the engine owns its contents.
    QWidget *view() const;

    // The app's entry point calls this with the root of its screens; the view takes ownership.
    void setRootWidget(QWidget *root);
    QWidget *rootWidget() const;

    // Calls back once, on the UI thread, after the view has next been painted; never when the view goes
    // first. The host keeps its window unseen until then.
    void callAfterNextFrame(std::function<void()> callback);
    void forceRedraw();

    // Attaches the registered plug-ins, loads the app module and calls its entry point.
    // On failure lastError() says why.
    bool run();
    const QString &lastError() const { return m_lastError; }

private:
    EngineProject m_project;
    Messenger m_messenger;
    PluginRegistry m_plugins;
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_root;
    QString m_lastError;
};

} // namespace kestrel::engine
