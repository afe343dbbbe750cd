#pragma once

#include "engine/engine.h"
#include "engine/engine_project.h"

#include <QWidget>

#include <memory>

namespace kestrel::host {

// The main window: hosts the engine's view and answers the window channel.
class EngineHostWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QPoint kOrigin{10, 10};
    static constexpr QSize kSize{1440, 920};

    explicit EngineHostWindow(engine::EngineProject project, QWidget *parent = nullptr);
    ~EngineHostWindow() override;

    // Starts the engine with the app module inside this window; false when it cannot, with errorString().
    bool open(const QString &title);
    const QString &errorString() const { return m_error; }
    engine::Engine *engine() const { return m_engine.get(); }

private:
    std::unique_ptr<engine::Engine> m_engine;
    std::unique_ptr<engine::MethodChannel> m_windowChannel;
    QString m_error;
};

} // namespace kestrel::host
