#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace kestrel {

class SplashView;

// The root handed to the engine at once: a splash while start-up runs, then the application root.
// A start-up that fails is shown on an error splash with Retry instead of ending the program.
class StartupRoot : public QWidget {
    Q_OBJECT
public:
    using Start = std::function<QCoro::Task<>()>;
    using RootFactory = std::function<QWidget *()>;

    StartupRoot(Start start, RootFactory root, QWidget *parent = nullptr);

    // The application root once start-up has finished, else null.
    QWidget *root() const { return m_root; }
    SplashView *splash() const { return m_splash; }

Q_SIGNALS:
    void started();
    void failed(const QString &error);

private:
    QCoro::Task<> run();

    Start m_start;
    RootFactory m_rootFactory;
    QStackedLayout *m_stack;
    SplashView *m_splash;
    QWidget *m_root = nullptr;
};

} // namespace kestrel
