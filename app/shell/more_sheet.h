#pragma once

#include <QList>
#include <QWidget>

class QLabel;

namespace kestrel {

class KtIconButton;
class MoreSheetRow;

// The More sheet of narrow windows, an overlay panel over the whole window: a dimmed backdrop and a
// white sheet from the bottom that opens at 0.6 of the height and can be dragged by its top
// between 0.3 and 0.85. Its close button, Esc and a click outside close it; a row closes it and
// reports its path.
class MoreSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kOpenFraction = 0.6;
    static constexpr qreal kMinFraction = 0.3;
    static constexpr qreal kMaxFraction = 0.85;

    // Covers `overlaid` and follows its size.
    explicit MoreSheet(QWidget *overlaid);

    qreal heightFraction() const { return m_fraction; }
    void setHeightFraction(qreal fraction);
    QWidget *panel() const { return m_panel; }
    QWidget *dragArea() const { return m_dragArea; }
    KtIconButton *closeButton() const { return m_close; }
    const QList<MoreSheetRow *> &rows() const { return m_rows; }

public Q_SLOTS:
    void dismiss();

Q_SIGNALS:
    void itemChosen(const QString &path);
    void dismissed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void place();

    QWidget *m_panel;
    QWidget *m_dragArea;
    KtIconButton *m_close;
    QList<MoreSheetRow *> m_rows;
    qreal m_fraction = kOpenFraction;
    bool m_dismissed = false;
    int m_grabOffset = 0; // where the drag area was grabbed, from its top
};

} // namespace kestrel
