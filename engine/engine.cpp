#include "engine/engine.h"

#include "engine/app_entry.h"

#include <QFileInfo>
#include <QEvent>
#include <QLibrary>
#include <QStackedLayout>
#include <QWidget>

namespace kestrel::engine {

Engine::Engine(EngineProject project)
    : m_project(std::move(project))
    , m_view(new QWidget)
{
    m_view->setObjectName(QStringLiteral("engineView"));
    auto *layout = new QStackedLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);
}

Engine::~Engine()
{
    // The view may still sit in a window that outlives the engine; take it down with the engine.
    delete m_view.data();
}

QWidget *Engine::view() const
{
    return m_view;
}

void Engine::setRootWidget(QWidget *root)
{
    if (m_root == root)
        return;
    auto *layout = static_cast<QStackedLayout *>(m_view->layout());
    if (m_root) {
        layout->removeWidget(m_root);
        m_root->deleteLater();
    }
    m_root = root;
    if (root) {
        layout->addWidget(root);
        layout->setCurrentWidget(root);
    }
}

namespace {

// Waits for the view's next paint event, then queues the callback behind it so it runs once that paint
// has reached the screen.
class NextFrameWatch : public QObject {
public:
    NextFrameWatch(QWidget *view, std::function<void()> callback)
        : QObject(view)
        , m_callback(std::move(callback))
    {
        view->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_fired) {
            m_fired = true;
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                watched, [callback = std::move(m_callback)] { callback(); }, Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_callback;
    bool m_fired = false;
};

} // namespace

void Engine::callAfterNextFrame(std::function<void()> callback)
{
    if (callback && m_view)
        new NextFrameWatch(m_view, std::move(callback));
}

void Engine::forceRedraw()
{
    if (m_view)
        m_view->update();
}

QWidget *Engine::rootWidget() const
{
    return m_root;
}

bool Engine::run()
{
    m_lastError.clear();
    if (!QFileInfo::exists(m_project.appModulePath)) {
        m_lastError = QStringLiteral("The app module is missing: %1").arg(m_project.appModulePath);
        return false;
    }

    m_plugins.attachAll(*this);

    // The module stays loaded for the life of the process: its widgets and code may outlive the engine's
    // own bookkeeping, and unloading code that still has live objects crashes.
    QLibrary module(m_project.appModulePath);
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!module.load()) {
        m_lastError = QStringLiteral("The app module could not be loaded: %1").arg(module.errorString());
        return false;
    }
    const auto entry = reinterpret_cast<KestrelAppEntry>(module.resolve(KESTREL_APP_ENTRY_SYMBOL));
    if (!entry) {
        m_lastError = QStringLiteral("The app module has no entry point %1: %2")
                          .arg(QString::fromLatin1(KESTREL_APP_ENTRY_SYMBOL), module.errorString());
        return false;
    }
    if (!entry(*this, m_project.entrypointArguments)) {
        m_lastError = QStringLiteral("The app module did not start.");
        return false;
    }
    return true;
}

} // namespace kestrel::engine
