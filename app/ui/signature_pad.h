#pragma once

#include <QColor>
#include <QDialog>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPainter;

namespace kestrel {

class KTButton;
class KtIconButton;
class KtTextButton;

// Points in logical pixels from the top-left of the drawing box, in the order they came.
using SignatureStroke = QList<QPointF>;
using SignatureStrokes = QList<SignatureStroke>;

// How strokes look on screen and in the saved picture: a one-point stroke is a dot 2.8 across,
// longer ones a 2.8-wide path with round caps.
class SignatureStrokePainter {
public:
    static constexpr qreal kLineWidth = 2.8;
    static QColor screenInk() { return QColor::fromRgba(0xDD000000); }

    static bool hasSignature(const SignatureStrokes &strokes);
    static void paint(QPainter &painter, const SignatureStrokes &strokes, const QColor &ink);
    // The PNG of the strokes on opaque white, ceil(w) x ceil(h) pixels at one pixel per logical
    // pixel whatever the screen's scale, as Base64 without line breaks. Empty when encoding fails.
    static QString renderBase64(const SignatureStrokes &strokes, const QSizeF &canvasSize);
};

// The box signed in: mouse or pen (pressure ignored). A stroke starts once the pointer has moved
// 2 px from where it went down; every later move is kept at its sub-pixel position.
class SignatureCanvas : public QWidget {
    Q_OBJECT
public:
    explicit SignatureCanvas(QWidget *parent = nullptr);

    const SignatureStrokes &strokes() const { return m_strokes; }
    void setStrokes(SignatureStrokes strokes);
    // The drawing box in logical pixels; fractional when the layout gives a fractional size.
    QSizeF canvasSize() const { return m_canvasSize; }
    void setCanvasSize(const QSizeF &size);

    void startStroke(const QPointF &point);
    void appendStroke(const QPointF &point);
    void clear();

signals:
    void strokesChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void tabletEvent(QTabletEvent *event) override;

private:
    void pointerDown(const QPointF &point);
    void pointerMove(const QPointF &point);
    void pointerUp();

    SignatureStrokes m_strokes;
    QSizeF m_canvasSize{320, 240};
    QPointF m_downAt;
    bool m_down = false;
    bool m_dragging = false;
};

// The maximised signing page "Capture Signature". It works on a copy of the strokes it is given;
// nothing reaches the pad but what a save hands over. Esc closes unsaved, Enter saves when allowed.
class SignatureCaptureDialog : public QDialog {
    Q_OBJECT
public:
    explicit SignatureCaptureDialog(SignatureStrokes initialStrokes, QWidget *parent = nullptr);

    SignatureCanvas *canvas() const { return m_canvas; }
    bool canSave() const;
    // Empties the working strokes only.
    void clear();
    // Renders the picture, emits saved and accepts. Does nothing unless canSave().
    void save();

signals:
    void saved(const SignatureStrokes &strokes, const QSizeF &canvasSize, const QString &base64);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();

    SignatureCanvas *m_canvas;
    QLabel *m_instruction;
    KtTextButton *m_titleSave;
    KTButton *m_saveButton;
    bool m_saving = false;
};

// The form's signature control: "Digital Signature" with "Start Over" and "Open Full Screen" above
// a preview box. A new pad starts empty whatever its owner holds. changed() carries the Base64 PNG
// after each save and "" after Start Over.
class SignaturePad : public QWidget {
    Q_OBJECT
public:
    explicit SignaturePad(int previewHeight = 180, QWidget *parent = nullptr);

    const SignatureStrokes &strokes() const { return m_strokes; }
    bool hasSignature() const;
    // Opens the signing page modally; true after a save.
    bool openFullScreen();
    // Empties the pad and reports "".
    void clear();
    // Tests reach the page while it is open through this hook, called with the page just before it runs.
    void setDialogHook(std::function<void(SignatureCaptureDialog *)> hook) { m_dialogHook = std::move(hook); }

signals:
    void changed(const QString &base64);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    SignatureStrokes m_strokes;
    QWidget *m_preview;
    KTButton *m_openButton;
    std::function<void(SignatureCaptureDialog *)> m_dialogHook;
};

} // namespace kestrel
