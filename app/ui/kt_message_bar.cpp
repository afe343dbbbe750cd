/*
 * Floats a message frame over the top-level window of a given widget and schedules its deletion
 * once a single-shot timer fires. showMessage looks up the bar already shown by its object name,
 * schedules that one for deletion, and only then builds, places and shows the new one. The bar
 * filters its host's events, so a resize of the window sends it through place() again.
 */
#include "app/ui/kt_message_bar.h"

#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QTimer>

namespace kestrel {

namespace {

constexpr int kMaxWidth = 560;
constexpr int kBottomGap = 24;
const char *const kObjectName = "ktMessageBar";

} // namespace

KtMessageBar *KtMessageBar::showMessage(QWidget *anchor, const QString &text, Tone tone,
                                        std::chrono::milliseconds duration)
{
    if (!anchor)
        return nullptr;
    QWidget *host = anchor->window();
    // The old bar is only scheduled for deletion, so it remains a child of the window until
    // control returns to the event loop.
    if (KtMessageBar *shown = current(host))
        shown->deleteLater();
    auto *bar = new KtMessageBar(host, text, tone, duration);
    // Placed before it is shown, so it doesn't appear first at the default position. A child
    // created after its parent became visible stays hidden until show().
    bar->place();
    bar->show();
    // Raising also moves the bar to the end of the host's child list, which is where current()
    // looks.
    bar->raise();
    return bar;
}

KtMessageBar *KtMessageBar::current(const QWidget *anchor)
{
    if (!anchor)
        return nullptr;
    // The newest child comes last; one being replaced is already scheduled for deletion.
    const auto bars = anchor->window()->findChildren<KtMessageBar *>(QString::fromLatin1(kObjectName),
                                                                       Qt::FindDirectChildrenOnly);
    return bars.isEmpty() ? nullptr : bars.constLast();
}

KtMessageBar::KtMessageBar(QWidget *host, const QString &text, Tone tone, std::chrono::milliseconds duration)
    : QFrame(host)
    , m_label(new QLabel(text, this))
    , m_tone(tone)
    , m_timer(new QTimer(this))
{
    // The name does two jobs: the style sheet below selects on it and current() searches by it, so
    // all three must change together.
    setObjectName(QString::fromLatin1(kObjectName));
    const QColor fill = tone == Tone::Error ? AppColors::danger() : AppColors::ink();
    setStyleSheet(QStringLiteral("#ktMessageBar { background: %1; border-radius: 10px; }"
                                 " #ktMessageBar QLabel { color: %2; }")
                      .arg(fill.name(), AppColors::surface().name()));
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setFont(AppTextStyles::inter(14, 500));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->addWidget(m_label);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(15, 23, 42, 60));
    setGraphicsEffect(shadow);

    host->installEventFilter(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(duration);
    connect(m_timer, &QTimer::timeout, this, &QObject::deleteLater);
    m_timer->start();
}

QString KtMessageBar::text() const
{
    return m_label->text();
}

bool KtMessageBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

void KtMessageBar::place()
{
    QWidget *host = parentWidget();
    // A host 1000 wide gives min(560, 952) = 560 and one 400 wide gives 352. At 220 the result of
    // 172 is raised to 200 below.
    const int width = std::min(kMaxWidth, host->width() - 2 * kBottomGap);
    setFixedWidth(std::max(width, 200));
    // A wrapped label's height follows its width; ask for it rather than trusting adjustSize.
    const QMargins margins = layout()->contentsMargins();
    // At a width of 560 the side margins leave 524 for the label; its wrapped height plus 14 above
    // and below is the bar's height.
    setFixedHeight(m_label->heightForWidth(this->width() - margins.left() - margins.right()) + margins.top()
                   + margins.bottom());
    move((host->width() - this->width()) / 2, host->height() - height() - kBottomGap);
}

} // namespace kestrel
