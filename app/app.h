#pragma once

#include <QWidget>

namespace kestrel {

namespace router {
class Router;
}

class AppInitGate;
class AuthRefreshNotifier;

// The root of the program's screens: follows the identity provider's sign-in and keeps everything
// behind the start-up gate until the backend client runs. Built once per process, after start-up.
class KestrelApp : public QWidget {
    Q_OBJECT
public:
    explicit KestrelApp(QWidget *parent = nullptr);
    ~KestrelApp() override;

    AppInitGate *gate() const { return m_gate; }
    AuthRefreshNotifier *refreshNotifier() const { return m_refresh; }
    router::Router *router() const { return m_router; }

private:
    void listenToIdentity();

    AuthRefreshNotifier *m_refresh;
    router::Router *m_router;
    AppInitGate *m_gate;
};

} // namespace kestrel
