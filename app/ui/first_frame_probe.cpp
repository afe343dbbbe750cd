/*
 * Reports when a widget first appears on screen, for measuring start-up. watch attaches a
 * PaintWatcher to the widget; the first paint event seen by any watcher sets g_reported, which
 * silences the rest, and queues the printing.
 */
#include "app/ui/first_frame_probe.h"

#include "app/core/startup_marks.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace kestrel {

namespace {

bool g_reported = false;

class PaintWatcher : public QObject {
public:
    PaintWatcher(QWidget *widget, const char *what)
        : QObject(widget)
        , m_what(what)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning false lets the event go on to the widget, so watching does not disturb
        // painting.
        if (event->type() != QEvent::Paint || g_reported)
            return false;
        g_reported = true;
        StartupMarks::mark("first-paint-event");
        // The frame is done once this paint and the flush behind it have run: report from the loop.
        QTimer::singleShot(0, watched, [what = m_what] {
            const qint64 at = StartupMarks::monotonicNs();
            for (const auto &[name, ns] : StartupMarks::marks())
                std::fprintf(stderr, "kestrel-startup: %s %lld\n", name.constData(), static_cast<long long>(ns));
            std::fprintf(stderr, "kestrel-startup: first-frame %s %lld\n", what, static_cast<long long>(at));
            std::fflush(stderr);
            if (qgetenv("KESTREL_FIRST_FRAME_PROBE") == "exit")
                QCoreApplication::exit(0);
        });
        // Deferred, because the filter is still running.
        deleteLater();
        return false;
    }

private:
    const char *m_what;
};

} // namespace

void FirstFrameProbe::watch(QWidget *widget, const char *what)
{
    if (!StartupMarks::enabled() || g_reported || !widget)
        return;
    widget->installEventFilter(new PaintWatcher(widget, what));
}

} // namespace kestrel
