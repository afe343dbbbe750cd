#pragma once

#include <QDateTime>
#include <QWidget>

#include <optional>

class QLabel;
class QTimer;

namespace kestrel {

// Wraps one screen so that back (Esc, Alt+Left or the mouse's back button) never simply closes it:
// the first press shows "Tap back again to exit" for 2 seconds, a second press within those 2
// seconds leaves the program.
class DoubleBackExitScope : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kWindowMs = 2000;

    explicit DoubleBackExitScope(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    bool isHintShown() const;

    // One back request.
    void handleBack();

Q_SIGNALS:
    // The second press came in time; the window closes after this.
    void exitRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showHint();
    void placeHint();

    QWidget *m_child;
    QLabel *m_hint;
    QTimer *m_hintTimer;
    std::optional<QDateTime> m_lastPress;
};

} // namespace kestrel
