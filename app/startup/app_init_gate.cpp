/*
 * Switches a stacked layout from the splash to the application frame, with setStatus() as the
 * single place where status, splash content and frame change together. The constructor settles at
 * once when the backend is not configured or already started, and otherwise launches runAttempts()
 * detached. That coroutine can outlive the widget, so it checks that the gate still exists after
 * each wait.
 */
#include "app/startup/app_init_gate.h"

#include "app/core/build_settings.h"
#include "app/core/detach.h"
#include "app/core/supabase_service.h"
#include "app/startup/splash_view.h"

#include <QCoroTimer>
#include <QPointer>
#include <QStackedLayout>

namespace kestrel {

namespace {

// One function shared by all gates. While it is empty, pause() uses a real timer.
AppInitGate::Wait &waitSeam()
{
    static AppInitGate::Wait wait;
    return wait;
}

QCoro::Task<> pause(std::chrono::milliseconds length)
{
    if (waitSeam())
        co_await waitSeam()(length);
    else
        co_await QCoro::sleepFor(length);
}

} // namespace

AppInitGate::AppInitGate(FrameFactory frame, QString title, QWidget *parent)
    : AppInitGate(std::move(frame), std::move(title), BuildSettings::isBackendConfigured(), parent)
{
}

AppInitGate::AppInitGate(FrameFactory frame, QString title, bool backendConfigured, QWidget *parent)
    : QWidget(parent)
    , m_frameFactory(std::move(frame))
    , m_title(std::move(title))
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("appInitGate"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_splash = new SplashView(this);
    m_stack->addWidget(m_splash);
    connect(m_splash, &SplashView::retryRequested, this, &AppInitGate::retry);

    if (!backendConfigured) {
        // Statuses set during construction are signalled before anyone can connect, so the creator
        // should read status() as well.
        setStatus(Status::NotConfigured);
        return;
    }
    // Started by main already (or a client its start created exists): no splash at all.
    if (SupabaseService::isStarted()) {
        setStatus(Status::Ready);
        return;
    }
    detach(runAttempts(), this);
}

void AppInitGate::setWait(Wait wait)
{
    waitSeam() = std::move(wait);
}

void AppInitGate::retry()
{
    // A request during a run is ignored, which keeps two runs from overlapping.
    if (m_status == Status::Error)
        detach(runAttempts(), this);
}

QCoro::Task<> AppInitGate::runAttempts()
{
    QPointer<AppInitGate> self(this);
    setStatus(Status::Connecting);
    for (int attempt = 0; attempt < kTries; ++attempt) {
        QString failure;
        try {
            co_await SupabaseService::initialize();
            if (self)
                setStatus(Status::Ready);
            co_return;
        } catch (const std::exception &error) {
            // C++ does not allow co_await inside a catch block, so the handlers only keep the text
            // and the pause follows after them.
            failure = QString::fromUtf8(error.what());
        } catch (...) {
            failure = QStringLiteral("Unknown error");
        }
        if (!self)
            co_return;
        // The last failure is reported at once, without a further pause.
        if (attempt + 1 == kTries) {
            setStatus(Status::Error, failure);
            co_return;
        }
        // 1 s after the first failed try, 2 s after the second.
        co_await pause(std::chrono::milliseconds(1000 << attempt));
        if (!self)
            co_return;
    }
}

void AppInitGate::setStatus(Status status, QString errorText)
{
    m_status = status;
    // Callers that pass no text clear the message of an earlier failure.
    m_errorText = std::move(errorText);
    switch (status) {
    case Status::Connecting:
        m_splash->setContent(SplashContent::connecting(m_title));
        break;
    case Status::Error:
        m_splash->setContent(SplashContent::connectionFailed(m_title, m_errorText));
        break;
    case Status::NotConfigured:
        m_splash->setContent(SplashContent::notConfigured(m_title));
        break;
    case Status::Ready:
        // Builds the frame at most once. An empty factory yields a blank widget, so the stack has
        // something to show.
        if (!m_frame) {
            m_frame = m_frameFactory ? m_frameFactory() : new QWidget;
            m_stack->addWidget(m_frame);
        }
        m_stack->setCurrentWidget(m_frame);
        // Leaves the layout but is not deleted: the gate remains its parent, so splash() stays
        // valid.
        m_stack->removeWidget(m_splash);
        m_splash->hide();
        break;
    }
    // Emitted last, so that slots already see the new status, error text and frame.
    Q_EMIT statusChanged(status);
}

} // namespace kestrel
