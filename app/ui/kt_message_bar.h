#pragma once

#include <QFrame>
#include <QString>

#include <chrono>

class QLabel;
class QTimer;

namespace kestrel {

// A short message floating at the bottom centre of the window, gone after a few seconds. It belongs
// to the window, not to the screen that raised it, so it outlives a navigation. One at a time: a new
// message replaces the one shown.
class KtMessageBar : public QFrame {
    Q_OBJECT
public:
    enum class Tone { Neutral, Error };
    static constexpr std::chrono::milliseconds kDefaultDuration{4000};

    // Shows `text` over the window of `anchor`.
    static KtMessageBar *showMessage(QWidget *anchor, const QString &text, Tone tone = Tone::Neutral,
                                     std::chrono::milliseconds duration = kDefaultDuration);
    // The message shown over the window of `anchor`, or null.
    static KtMessageBar *current(const QWidget *anchor);

    QString text() const;
    Tone tone() const { return m_tone; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KtMessageBar(QWidget *host, const QString &text, Tone tone, std::chrono::milliseconds duration);
    void place();

    QLabel *m_label;
    Tone m_tone;
    QTimer *m_timer;
};

} // namespace kestrel
