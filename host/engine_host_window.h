#pragma once

#include "engine/engine.h"
#include "engine/engine_project.h"

#include <QWidget>

#include <memory>

class QAbstractNativeEventFilter;

namespace kestrel::host {

// The main window: hosts the engine's view and answers the window channel.
class EngineHostWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QPoint kOrigin{10, 10};
    static constexpr QSize kSize{1440, 920};

    // Registers the host's plug-ins with the engine, so they attach before the app's entry runs.
    explicit EngineHostWindow(engine::EngineProject project, QWidget *parent = nullptr);
    ~EngineHostWindow() override;

    // Starts the engine with the app module inside this window and shows the window; it is revealed
    // once the engine has drawn its first frame (on Windows it stays cloaked until then). False when the
    // engine cannot start, with errorString(); the window then stays hidden and is never revealed.
    bool open(const QString &title);
    const QString &errorString() const { return m_error; }
    engine::Engine *engine() const { return m_engine.get(); }
    // How often the window has been revealed: 0 until the first frame, then 1.
    int revealCount() const { return m_revealCount; }

signals:
    void revealed();

private:
    void placeUnseen();
    void reveal();

    std::unique_ptr<engine::Engine> m_engine;
    std::unique_ptr<engine::MethodChannel> m_windowChannel;
    std::unique_ptr<QAbstractNativeEventFilter> m_nativeFilter;
    QString m_error;
    int m_revealCount = 0;
};

} // namespace kestrel::host
