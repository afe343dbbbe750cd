/*
 * Runs the start-up coroutine behind a splash and swaps in the application root when it succeeds.
 * The constructor starts run() at once, and each Retry starts it again from the top. run() awaits
 * the start function, builds the root through the factory and makes it the stack's current page;
 * an exception from either one puts up the error splash instead.
 */
#include "app/startup/startup_root.h"

#include "app/core/detach.h"
#include "app/core/startup_marks.h"
#include "app/startup/splash_view.h"

#include <QDebug>
#include <QPointer>
#include <QStackedLayout>

namespace kestrel {

namespace {

const QString kTitle = QStringLiteral("Kestrel SA");

} // namespace

StartupRoot::StartupRoot(Start start, RootFactory root, QWidget *parent)
    : QWidget(parent)
    , m_start(std::move(start))
    , m_rootFactory(std::move(root))
    , m_stack(new QStackedLayout(this))
    , m_splash(new SplashView(this))
{
    StartupMarks::mark("startup-root");
    setObjectName(QStringLiteral("startupRoot"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_splash);
    connect(m_splash, &SplashView::retryRequested, this, [this] { detach(run(), this); });
    detach(run(), this);
}

QCoro::Task<> StartupRoot::run()
{
    // This widget can be destroyed while start-up is suspended, so the guard is tested before a
    // member is touched again.
    QPointer<StartupRoot> self(this);
    m_splash->setContent(SplashContent::connecting(kTitle));
    QString failure;
    try {
        co_await m_start();
        if (!self)
            co_return;
        StartupMarks::mark("startup-done");
        m_root = m_rootFactory();
        StartupMarks::mark("root-built");
        m_stack->addWidget(m_root);
        m_stack->setCurrentWidget(m_root);
        // Leaving the layout does not delete the splash: it stays a child of this widget, so
        // splash() remains valid.
        m_stack->removeWidget(m_splash);
        m_splash->hide();
        Q_EMIT started();
        co_return;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("Unknown error");
    }
    // Nothing may end the program from here: the failure is shown, and Retry runs start-up again.
    qDebug().noquote() << QStringLiteral("Start-up failed: ") + failure;
    if (!self)
        co_return;
    m_splash->setContent(SplashContent::startFailed(kTitle, failure));
    Q_EMIT failed(failure);
}

} // namespace kestrel
