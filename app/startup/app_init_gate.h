#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>

class QStackedLayout;

namespace kestrel {

class SplashView;

// Holds the application frame back until the backend client runs: a splash while connecting (three
// tries, 1 s and 2 s apart), an error splash with Retry, or the not-configured splash for a build
// without backend settings. The frame is built only once the client runs.
class AppInitGate : public QWidget {
    Q_OBJECT
public:
    enum class Status { Connecting, Ready, Error, NotConfigured };
    using FrameFactory = std::function<QWidget *()>;
    using Wait = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    static constexpr int kTries = 3;

    // Configured when the build carries the backend settings.
    AppInitGate(FrameFactory frame, QString title, QWidget *parent = nullptr);
    AppInitGate(FrameFactory frame, QString title, bool backendConfigured, QWidget *parent = nullptr);

    Status status() const { return m_status; }
    const QString &errorText() const { return m_errorText; }
    QWidget *frame() const { return m_frame; }
    SplashView *splash() const { return m_splash; }

    // Starts a new run of tries, as the Retry button does.
    void retry();

    // Test seam for the pauses between tries; empty goes back to real timers.
    static void setWait(Wait wait);

Q_SIGNALS:
    void statusChanged(kestrel::AppInitGate::Status status);

private:
    QCoro::Task<> runAttempts();
    void setStatus(Status status, QString errorText = {});

    FrameFactory m_frameFactory;
    QString m_title;
    Status m_status = Status::Connecting;
    QString m_errorText;
    QStackedLayout *m_stack = nullptr;
    SplashView *m_splash = nullptr;
    QWidget *m_frame = nullptr;
};

} // namespace kestrel
