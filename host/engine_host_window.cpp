#include "host/engine_host_window.h"

#include "host/host_plugins.h"
#include "host/window_channel.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QVBoxLayout>

#ifdef Q_OS_WIN
#include "host/windows/win32_window.h"
#endif

namespace kestrel::host {

#ifdef Q_OS_WIN
namespace {

// Qt keeps the message loop; the title bar's theme follows the user's app theme when it changes.
class ThemeChangeFilter : public QAbstractNativeEventFilter {
public:
    explicit ThemeChangeFilter(HWND window)
        : m_window(window)
    {
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG *msg = static_cast<const MSG *>(message);
        if (msg->hwnd == m_window && win32::isThemeChangeMessage(msg->message, msg->wParam, msg->lParam))
            win32::applySystemTheme(m_window);
        return false;
    }

private:
    HWND m_window;
};

} // namespace
#endif

EngineHostWindow::EngineHostWindow(engine::EngineProject project, QWidget *parent)
    : QWidget(parent)
    , m_engine(std::make_unique<engine::Engine>(std::move(project)))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_engine->view());
    registerHostPlugins(m_engine->plugins());
}

EngineHostWindow::~EngineHostWindow()
{
    if (m_nativeFilter && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_nativeFilter.get());
    m_windowChannel.reset();
    m_engine.reset();
}

bool EngineHostWindow::open(const QString &title)
{
    setWindowTitle(title);

    m_windowChannel = std::make_unique<engine::MethodChannel>(m_engine->messenger(),
                                                              QString::fromLatin1(kWindowChannelName));
    m_windowChannel->setMethodCallHandler(
        [this](const engine::MethodCall &call) { return handleWindowCommand(this, call); });

    if (!m_engine->run()) {
        m_error = m_engine->lastError();
        return false;
    }
    m_engine->callAfterNextFrame([this] { reveal(); });
    placeUnseen();
    m_engine->forceRedraw();
    return true;
}

#ifdef Q_OS_WIN
void EngineHostWindow::placeUnseen()
{
    // The native window exists hidden from here on: place it by the monitor's DPI and keep it cloaked
    // while Qt shows it and the engine draws.
    const HWND window = reinterpret_cast<HWND>(winId());
    win32::placeMainWindow(window);
    win32::setWindowIcons(window);
    win32::applySystemTheme(window);
    if (!m_nativeFilter) {
        m_nativeFilter = std::make_unique<ThemeChangeFilter>(window);
        QCoreApplication::instance()->installNativeEventFilter(m_nativeFilter.get());
    }
    win32::cloakWindow(window, true);
    show();
}

void EngineHostWindow::reveal()
{
    if (m_revealCount++ == 0) {
        win32::revealWindow(reinterpret_cast<HWND>(winId()));
        emit revealed();
    }
}
#else
void EngineHostWindow::placeUnseen()
{
    // Logical pixels: Qt scales them to the screen's DPI. The window system maps the window with the
    // frame Qt paints on its first expose, so there is nothing to hide here.
    move(kOrigin);
    resize(kSize);
    show();
}

void EngineHostWindow::reveal()
{
    if (m_revealCount++ == 0)
        emit revealed();
}
#endif

} // namespace kestrel::host
