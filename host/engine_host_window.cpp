#include "host/engine_host_window.h"

#include "host/window_channel.h"

#include <QVBoxLayout>

namespace kestrel::host {

EngineHostWindow::EngineHostWindow(engine::EngineProject project, QWidget *parent)
    : QWidget(parent)
    , m_engine(std::make_unique<engine::Engine>(std::move(project)))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_engine->view());
}

EngineHostWindow::~EngineHostWindow()
{
    m_windowChannel.reset();
    m_engine.reset();
}

bool EngineHostWindow::open(const QString &title)
{
    setWindowTitle(title);
    // Logical pixels: Qt scales them to the screen's DPI.
    move(kOrigin);
    resize(kSize);

    m_windowChannel = std::make_unique<engine::MethodChannel>(m_engine->messenger(),
                                                              QString::fromLatin1(kWindowChannelName));
    m_windowChannel->setMethodCallHandler(
        [this](const engine::MethodCall &call) { return handleWindowCommand(this, call); });

    if (!m_engine->run()) {
        m_error = m_engine->lastError();
        return false;
    }
    return true;
}

} // namespace kestrel::host
