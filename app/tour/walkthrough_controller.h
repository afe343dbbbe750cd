#pragma once

#include "app/tour/walkthrough_step.h"
#include "app/tour/walkthrough_overlay.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace kestrel {

class RouterView;

// The guided tour of one audience, laid over the whole router view. It reads the stored progress
// once, when it is created: a tour that is switched off or completed stays hidden for its life.
// Until a tour button is pressed the current step follows the location (not stored); every button
// stores the progress first and changes the step only once that is done.
//
// Shells call install(); the controller then lives as long as the view shows a shell of its audience
// (or the router's error page inside the tour), so it keeps its state across navigations.
class WalkthroughController : public QWidget {
    Q_OBJECT
public:
    // Marks `shell` as a page of the audience and lays the audience's controller over the view that
    // shows it, unless one is there already. Call when the shell is shown (it is in its view by then).
    static void install(QWidget *shell, WalkthroughAudience audience);
    // The audience's controller over the view, or null.
    static WalkthroughController *find(const RouterView &view, WalkthroughAudience audience);

    WalkthroughController(WalkthroughAudience audience, RouterView &view);

    WalkthroughAudience audience() const { return m_audience; }
    const QList<WalkthroughStep> &steps() const { return m_steps; }
    bool isTourShown() const { return m_shown; }
    int currentIndex() const { return m_index; }
    const WalkthroughStep *currentStep() const;
    bool isMovedByButtons() const { return m_movedByButtons; }
    // The overlay while the tour shows; null otherwise.
    WalkthroughOverlay *overlay() const { return m_overlay; }

    QCoro::Task<> next();
    QCoro::Task<> back();
    QCoro::Task<> skip();
    QCoro::Task<> finish();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onRouteChanged();
    void redraw();
    void hideTour();
    void showStep(int index);
    void navigateTo(const WalkthroughStep &step);
    // Store the progress first and change the step only once it is stored.
    QCoro::Task<> moveTo(int index);
    QCoro::Task<> complete();
    QString location() const;
    bool belongsHere(const QWidget *page) const;

    WalkthroughAudience m_audience;
    RouterView &m_view;
    const QList<WalkthroughStep> &m_steps;
    bool m_shown = false;
    int m_index = -1;
    bool m_movedByButtons = false;
    QPointer<WalkthroughOverlay> m_overlay;
};

} // namespace kestrel
