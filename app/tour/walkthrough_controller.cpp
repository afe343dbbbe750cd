/*
 * Runs one audience's tour as a child widget laid over the router view. The constructor restores
 * the stored step, and redraw() then brings the overlay in line with m_shown, m_index and the
 * current location. Route changes enter through onRouteChanged(), which either redraws or, on a
 * page outside the tour, removes the controller. Button presses enter through next(), back(),
 * skip() and finish(), which save first and only then call showStep() or hideTour().
 */
#include "app/tour/walkthrough_controller.h"

#include "app/core/detach.h"
#include "app/core/screen_action.h"
#include "app/tour/walkthrough_progress.h"
#include "app/ui/kt_message_bar.h"
#include "app/shell/route_error_page.h"
#include "app/shell/router_view.h"
#include "app/tour/walkthrough_overlay.h"
#include "platform/router/router.h"

#include <QEvent>

namespace kestrel {

namespace {

const char *const kAudienceProperty = "walkthroughAudience";

// The search starts at the widget itself and climbs the parents; null means that it is not inside
// a router view.
RouterView *viewOf(QWidget *widget)
{
    for (QWidget *at = widget; at; at = at->parentWidget()) {
        if (auto *view = qobject_cast<RouterView *>(at))
            return view;
    }
    return nullptr;
}

// A failed store leaves the card on its step; the user is told, and the next press tries again.
ScreenHooks storeHooks(QWidget *tour)
{
    return {.showError = [tour](const QString &sentence) {
        KtMessageBar::showMessage(tour, sentence, KtMessageBar::Tone::Error);
    }};
}

} // namespace

void WalkthroughController::install(QWidget *shell, WalkthroughAudience audience)
{
    // The mark is set before the early return, because a new shell page needs it even when a
    // controller already exists: belongsHere() reads it on later route changes.
    shell->setProperty(kAudienceProperty, int(audience));
    RouterView *view = viewOf(shell);
    if (!view || find(*view, audience))
        return;
    // The view owns the controller as its parent, and find() gets it back from the view's direct
    // children.
    new WalkthroughController(audience, *view);
}

WalkthroughController *WalkthroughController::find(const RouterView &view, WalkthroughAudience audience)
{
    for (auto *controller : view.findChildren<WalkthroughController *>(Qt::FindDirectChildrenOnly)) {
        if (controller->audience() == audience)
            return controller;
    }
    return nullptr;
}

WalkthroughController::WalkthroughController(WalkthroughAudience audience, RouterView &view)
    : QWidget(&view)
    , m_audience(audience)
    , m_view(view)
    , m_steps(WalkthroughStep::stepsFor(audience))
{
    setObjectName(QStringLiteral("walkthroughController"));
    setGeometry(view.rect());
    // A child widget does not follow its parent's size by itself; eventFilter() copies each resize
    // of the view.
    view.installEventFilter(this);
    connect(&view.router(), &router::Router::changed, this, &WalkthroughController::onRouteChanged);

    if (!m_steps.isEmpty() && WalkthroughProgress::isEnabled(audience) && !WalkthroughProgress::isCompleted(audience)) {
        // The stored index may not fit the list: with 18 steps, 25 becomes 17 and -3 becomes 0.
        m_index = std::clamp(WalkthroughProgress::stepIndex(audience), 0, int(m_steps.size()) - 1);
        m_shown = true;
    }
    redraw();
}

// Null while m_index is still -1, as it is for a tour that was not restored; the button handlers
// use this as their guard.
const WalkthroughStep *WalkthroughController::currentStep() const
{
    return m_index >= 0 && m_index < m_steps.size() ? &m_steps.at(m_index) : nullptr;
}

QString WalkthroughController::location() const
{
    if (m_view.router().stack().isEmpty())
        return {};
    return m_view.router().location();
}

bool WalkthroughController::belongsHere(const QWidget *page) const
{
    if (!page)
        return false;
    // Areas without a screen yet show the error page; the tour stays over it.
    if (qobject_cast<const RouteErrorPage *>(page))
        return true;
    // The isValid() test is needed because an unset property converts to 0, which is also the
    // value of Owner.
    const QVariant audience = page->property(kAudienceProperty);
    return audience.isValid() && audience.toInt() == int(m_audience);
}

void WalkthroughController::onRouteChanged()
{
    // The view has already put the new page in place: it connected to the router first.
    if (!belongsHere(m_view.currentPage())) {
        // Deletion waits for the event loop, so the tour is hidden now to keep it off the new
        // page.
        hide();
        deleteLater(); // the shell is gone; a later shell starts a new tour from the stored progress
        return;
    }
    raise();
    redraw();
}

void WalkthroughController::redraw()
{
    const QString here = location();
    // An empty location only hides the widget. m_shown stays set, so a later route change can
    // bring the tour back.
    if (!m_shown || !currentStep() || here.isEmpty()) {
        hide();
        return;
    }
    // Until a button is pressed the location picks the step: opening /clients in the owner tour
    // selects index 2. Without a match the index stays as it was.
    if (!m_movedByButtons) {
        const int match = WalkthroughStep::firstMatching(m_steps, here);
        if (match >= 0)
            m_index = match;
    }
    if (!m_overlay) {
        m_overlay = new WalkthroughOverlay(
            {.next = [this] { detach(next(), this); },
             .back = [this] { detach(back(), this); },
             .skip = [this] { detach(skip(), this); },
             .finish = [this] { detach(finish(), this); }},
            this);
        m_overlay->setGeometry(rect());
        m_overlay->show();
    }
    m_overlay->setStep(m_steps.at(m_index), m_index, int(m_steps.size()));
    show();
    raise();
}

void WalkthroughController::hideTour()
{
    m_shown = false;
    m_movedByButtons = false;
    // The call can come from a button inside this overlay, so it is deleted later, while the
    // pointer is cleared at once for overlay().
    if (m_overlay)
        m_overlay->deleteLater();
    m_overlay = nullptr;
    hide();
}

// Needs a valid index. The step is set before navigating, so that a redraw caused by the route
// change already finds the new one.
void WalkthroughController::showStep(int index)
{
    m_index = index;
    m_shown = true;
    redraw();
    navigateTo(m_steps.at(index));
}

void WalkthroughController::navigateTo(const WalkthroughStep &step)
{
    // A location already inside the step's area is kept: on /w/projects/7 the step with prefix
    // /w/projects does not navigate back to the list.
    if (location().startsWith(step.routePrefix))
        return;
    m_view.router().go(step.navigationPath());
}

QCoro::Task<> WalkthroughController::moveTo(int index)
{
    const ScreenHooks hooks = storeHooks(this);
    co_await guardedAction(this, hooks, [this, index](ActionScope &action) -> QCoro::Task<> {
        co_await action.step(WalkthroughProgress::save(m_audience, false, index));
        showStep(index);
    });
}

QCoro::Task<> WalkthroughController::complete()
{
    const ScreenHooks hooks = storeHooks(this);
    // Copied before the first suspension, so the saved index is the one shown when the button was
    // pressed.
    const int index = m_index;
    co_await guardedAction(this, hooks, [this, index](ActionScope &action) -> QCoro::Task<> {
        co_await action.step(WalkthroughProgress::save(m_audience, true, index));
        hideTour();
    });
}

QCoro::Task<> WalkthroughController::next()
{
    if (!currentStep())
        co_return;
    // Set before the save and not undone if that fails: from here on the location no longer picks
    // the step.
    m_movedByButtons = true;
    if (m_index < m_steps.size() - 1)
        co_await moveTo(m_index + 1);
    else
        co_await complete();
}

QCoro::Task<> WalkthroughController::back()
{
    if (!currentStep())
        co_return;
    m_movedByButtons = true;
    // On the first step -1 is clamped to 0, so Back saves and shows step 0 again.
    co_await moveTo(std::clamp(m_index - 1, 0, int(m_steps.size()) - 1));
}

QCoro::Task<> WalkthroughController::skip()
{
    if (!currentStep())
        co_return;
    m_movedByButtons = true;
    co_await complete();
}

QCoro::Task<> WalkthroughController::finish()
{
    co_await skip();
}

bool WalkthroughController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_view && event->type() == QEvent::Resize) {
        setGeometry(m_view.rect());
        if (m_overlay)
            m_overlay->setGeometry(rect());
    }
    // The base result is passed on, so the view still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

} // namespace kestrel
