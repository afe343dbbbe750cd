/*
 * Records a handwritten signature as lists of points, draws them, and turns them into a Base64
 * PNG. The pad opens a modal dialog on a copy of its strokes; the dialog's canvas collects mouse
 * or pen input and reports each change, which the dialog uses to refresh its Save controls. A save
 * renders the picture at the canvas size and emits it with the strokes, and the pad stores the
 * strokes and passes the picture on before the dialog closes. Canvas, preview and picture share
 * one stroke painter, so the lines look alike in all three.
 */
#include "app/ui/signature_pad.h"

#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/kt_text_button.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTabletEvent>
#include <QVBoxLayout>

#include <cmath>

namespace kestrel {

namespace {

constexpr qreal kDotRadius = SignatureStrokePainter::kLineWidth / 2;
constexpr qreal kDragThreshold = 2.0;
constexpr qreal kCorner = 12.0;

void paintBox(QPainter &painter, const QRectF &box)
{
    painter.setPen(QPen(AppColors::borderSubtle(), 1));
    painter.setBrush(Qt::white);
    // Pulled in by half a pixel so the 1-wide border, centred on its path, covers whole pixels: in
    // a 200-wide box the path runs at 0.5 and 199.5, and the border covers 0..1 and 199..200.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kCorner, kCorner);
}

void paintHint(QPainter &painter, const QRectF &box, const QString &text)
{
    painter.setPen(AppColors::muted());
    painter.setFont(AppTextStyles::font(TextRole::SecondaryBody));
    painter.drawText(box, Qt::AlignCenter, text);
}

// The furthest corner the strokes reach, their width included.
QPointF reach(const SignatureStrokes &strokes)
{
    // Starts at the origin, so negative coordinates don't count: points (300, 200) and (-5, 40)
    // give (301.4, 201.4).
    QPointF far(0, 0);
    for (const SignatureStroke &stroke : strokes)
        for (const QPointF &p : stroke)
            far = QPointF(std::max(far.x(), p.x() + kDotRadius), std::max(far.y(), p.y() + kDotRadius));
    return far;
}

} // namespace

bool SignatureStrokePainter::hasSignature(const SignatureStrokes &strokes)
{
    for (const SignatureStroke &stroke : strokes)
        if (!stroke.isEmpty())
            return true;
    return false;
}

void SignatureStrokePainter::paint(QPainter &painter, const SignatureStrokes &strokes, const QColor &ink)
{
    // Pen, brush and render hint change below; the caller gets its own back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const SignatureStroke &stroke : strokes) {
        if (stroke.isEmpty())
            continue;
        if (stroke.size() == 1) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            painter.drawEllipse(stroke.first(), kDotRadius, kDotRadius);
            continue;
        }
        // One path for the whole stroke, so translucent ink is laid once and doesn't darken where
        // segments meet.
        QPainterPath path(stroke.first());
        for (qsizetype i = 1; i < stroke.size(); ++i)
            path.lineTo(stroke[i]);
        // A dot drawn earlier leaves the ink brush set, which would fill the loops of this stroke.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ink, kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
        painter.drawPath(path);
    }
    painter.restore();
}

QString SignatureStrokePainter::renderBase64(const SignatureStrokes &strokes, const QSizeF &canvasSize)
{
    // Rounded up so a fractional edge still gets its pixel, and at least 1 because a QImage of
    // zero size is null: 320.2 x 240 gives 321 x 240, and 0 x 0 gives 1 x 1.
    const int width = std::max(1, int(std::ceil(canvasSize.width())));
    const int height = std::max(1, int(std::ceil(canvasSize.height())));
    QImage image(width, height, QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    image.fill(Qt::white);
    {
        // The inner block ends painting before the image is read for encoding. The ink is fully
        // opaque here, unlike the screen's.
        QPainter painter(&image);
        paint(painter, strokes, QColor::fromRgba(0xFF000000));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || png.isEmpty())
        return {};
    return QString::fromLatin1(png.toBase64());
}

// --- drawing box ---

SignatureCanvas::SignatureCanvas(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TabletTracking, false);
    setCursor(Qt::CrossCursor);
    setMinimumSize(200, 160);
    setFocusPolicy(Qt::ClickFocus);
}

// Replaces the strokes and, like the other changes to them in this class, schedules a repaint and
// emits strokesChanged, even when the new list equals the old.
void SignatureCanvas::setStrokes(SignatureStrokes strokes)
{
    m_strokes = std::move(strokes);
    update();
    emit strokesChanged();
}

// Holds only until the next resize, which overwrites it with the widget's own size.
void SignatureCanvas::setCanvasSize(const QSizeF &size)
{
    m_canvasSize = size;
}

void SignatureCanvas::startStroke(const QPointF &point)
{
    m_strokes.append(SignatureStroke{point});
    update();
    emit strokesChanged();
}

void SignatureCanvas::appendStroke(const QPointF &point)
{
    // Empty when clear() ran during a drag: the rest of that drag is dropped until a new press and
    // drag start another stroke.
    if (m_strokes.isEmpty())
        return;
    m_strokes.last().append(point);
    update();
    emit strokesChanged();
}

void SignatureCanvas::clear()
{
    m_strokes.clear();
    update();
    emit strokesChanged();
}

void SignatureCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintBox(painter, rect());
    painter.save();
    painter.setClipRect(rect());
    SignatureStrokePainter::paint(painter, m_strokes, SignatureStrokePainter::screenInk());
    painter.restore();
    if (!SignatureStrokePainter::hasSignature(m_strokes))
        paintHint(painter, rect(), QStringLiteral("Draw your signature here"));
}

void SignatureCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Strokes keep their coordinates when the box changes size; only the size of the saved picture
    // follows.
    m_canvasSize = QSizeF(size());
}

// Only notes where the pointer went down. The strokes stay unchanged, so a tap without movement
// adds nothing.
void SignatureCanvas::pointerDown(const QPointF &point)
{
    m_down = true;
    m_dragging = false;
    m_downAt = point;
}

void SignatureCanvas::pointerMove(const QPointF &point)
{
    if (!m_down)
        return;
    // Small jitters are waited out: pressed at (10, 10), a move to (11, 11) is 1.41 away and
    // ignored, while (12, 11) is 2.24 away and becomes the first point. The press point itself
    // isn't part of the stroke.
    if (!m_dragging) {
        if (QLineF(m_downAt, point).length() < kDragThreshold)
            return;
        m_dragging = true;
        startStroke(point);
        return;
    }
    appendStroke(point);
}

void SignatureCanvas::pointerUp()
{
    m_down = false;
    m_dragging = false;
}

void SignatureCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pointerDown(event->position());
    event->accept();
}

void SignatureCanvas::mouseMoveEvent(QMouseEvent *event)
{
    pointerMove(event->position());
    event->accept();
}

void SignatureCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pointerUp();
    event->accept();
}

void SignatureCanvas::tabletEvent(QTabletEvent *event)
{
    // Accepted, so Qt sends no mouse copy of the same stroke.
    switch (event->type()) {
    case QEvent::TabletPress:
        pointerDown(event->position());
        break;
    case QEvent::TabletMove:
        pointerMove(event->position());
        break;
    case QEvent::TabletRelease:
        pointerUp();
        break;
    default:
        break;
    }
    event->accept();
}

// --- signing page ---

SignatureCaptureDialog::SignatureCaptureDialog(SignatureStrokes initialStrokes, QWidget *parent)
    : QDialog(parent), m_canvas(new SignatureCanvas(this)), m_instruction(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Capture Signature"));
    setObjectName(QStringLiteral("signatureCaptureDialog"));
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, AppColors::surfaceBg());
    setPalette(ground);
    setWindowState(windowState() | Qt::WindowMaximized);

    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(12, 8, 12, 8);
    auto *close = new KtIconButton(QStringLiteral("arrow_back"), QStringLiteral("Close"), this);
    // Without auto-default, a focused button leaves Enter to the dialog, where keyPressEvent()
    // turns it into a save; the same goes for the other buttons below.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *title = new QLabel(QStringLiteral("Capture Signature"), this);
    AppTextStyles::apply(*title, TextRole::SectionTitle);
    auto *restart = new KtIconButton(QStringLiteral("refresh"), QStringLiteral("Start Over"), this);
    restart->setAutoDefault(false);
    restart->setObjectName(QStringLiteral("titleStartOver"));
    connect(restart, &QPushButton::clicked, this, &SignatureCaptureDialog::clear);
    m_titleSave = new KtTextButton(QStringLiteral("Save"), {[this] { save(); }, QStringLiteral("check_circle")}, this);
    m_titleSave->setAutoDefault(false);
    titleRow->addWidget(close);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(restart);
    titleRow->addWidget(m_titleSave);

    AppTextStyles::apply(*m_instruction, TextRole::SecondaryBody);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *startOver = new KTButton(QStringLiteral("Start Over"),
                                   {[this] { clear(); }, QStringLiteral("refresh"), true, true}, this);
    startOver->setAutoDefault(false);
    m_saveButton = new KTButton(QStringLiteral("Save Signature"), {{}, QStringLiteral("save"), false, true}, this);
    m_saveButton->setAutoDefault(false);
    buttons->addWidget(startOver, 1);
    buttons->addWidget(m_saveButton, 1);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(20, 20, 20, 20);
    body->setSpacing(12);
    body->addWidget(m_instruction);
    body->addWidget(m_canvas, 1);
    body->addLayout(buttons);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addLayout(titleRow);
    page->addLayout(body, 1);

    // A copy: nothing drawn here reaches the pad before a save.
    m_canvas->setStrokes(std::move(initialStrokes));
    // Connected after the strokes are set, so refresh() is called by hand once for the starting
    // state.
    connect(m_canvas, &SignatureCanvas::strokesChanged, this, &SignatureCaptureDialog::refresh);
    refresh();
    resize(900, 640);
}

bool SignatureCaptureDialog::canSave() const
{
    // m_saving never goes back to false, so one dialog saves at most once.
    return !m_saving && SignatureStrokePainter::hasSignature(m_canvas->strokes());
}

void SignatureCaptureDialog::clear()
{
    m_canvas->clear();
}

void SignatureCaptureDialog::save()
{
    if (!canSave())
        return;
    m_saving = true;
    refresh();
    const SignatureStrokes strokes = m_canvas->strokes();
    const QSizeF size = m_canvas->canvasSize();
    const QString base64 = SignatureStrokePainter::renderBase64(strokes, size);
    // Emitted while exec() is still running in the pad, so the pad has the new strokes before
    // accept() ends the dialog.
    emit saved(strokes, size, base64);
    accept();
}

void SignatureCaptureDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter is consumed even when nothing can be saved, so QDialog never sees it. Other keys go on
    // to QDialog, which rejects on Esc.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        save();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SignatureCaptureDialog::refresh()
{
    const bool signed_ = SignatureStrokePainter::hasSignature(m_canvas->strokes());
    m_instruction->setText(signed_ ? QStringLiteral("Review the signature, then save it.")
                                   : QStringLiteral("Sign in the box below, then tap Save."));
    const bool allowed = canSave();
    m_titleSave->setEnabled(allowed);
    m_titleSave->setBusy(m_saving);
    // The large button carries the permission in its action: it has the save call only while
    // saving is allowed, and an empty action otherwise.
    if (allowed)
        m_saveButton->setAction([this] { save(); });
    else
        m_saveButton->setAction({});
}

// --- the form's pad ---

namespace {

// The pad's preview: the strokes where they were drawn, scaled down (aspect kept) only when they
// reach beyond the box.
class SignaturePreview : public QWidget {
public:
    SignaturePreview(const SignaturePad *pad, int height, QWidget *parent) : QWidget(parent), m_pad(pad)
    {
        setFixedHeight(height);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("signaturePreview"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        paintBox(painter, rect());
        // Read from the pad at paint time, so the preview holds no copy and an update() is enough
        // to show new strokes.
        const SignatureStrokes &strokes = m_pad->strokes();
        if (!SignatureStrokePainter::hasSignature(strokes)) {
            paintHint(painter, rect(), QStringLiteral("Tap to sign in full screen"));
            return;
        }
        const QPointF far = reach(strokes);
        // The scale never exceeds 1, so small signatures aren't enlarged, and the floor of 1 keeps
        // the divisor above zero. In a 280 x 180 box a reach of (301.4, 201.4) gives min(1, 0.93,
        // 0.89), so 0.89 in both directions.
        const qreal scale = std::min({1.0, width() / std::max(far.x(), 1.0), height() / std::max(far.y(), 1.0)});
        painter.save();
        painter.setClipRect(rect());
        painter.scale(scale, scale);
        SignatureStrokePainter::paint(painter, strokes, SignatureStrokePainter::screenInk());
        painter.restore();

        const QString label = QStringLiteral("Saved signature preview");
        painter.setFont(AppTextStyles::font(TextRole::Caption));
        const QSizeF text = painter.fontMetrics().size(0, label);
        // Sits 12 from the right and bottom edges, with 8 of padding at the sides and 4 above and
        // below: in a 400-wide box a 120-wide text gives a chip from 252 to 388.
        const QRectF chip(width() - 12 - text.width() - 16, height() - 12 - text.height() - 8, text.width() + 16,
                          text.height() + 8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 235));
        painter.drawRoundedRect(chip, 8, 8);
        painter.setPen(AppColors::muted());
        painter.drawText(chip, Qt::AlignCenter, label);
    }

private:
    const SignaturePad *m_pad;
};

} // namespace

SignaturePad::SignaturePad(int previewHeight, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("signaturePad"));
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QStringLiteral("Digital Signature"), this);
    AppTextStyles::apply(*label, TextRole::CardTitle);
    auto *startOver =
        new KtTextButton(QStringLiteral("Start Over"), {[this] { clear(); }, QStringLiteral("refresh")}, this);
    startOver->setObjectName(QStringLiteral("padStartOver"));
    m_openButton = new KTButton(QStringLiteral("Open Full Screen"),
                                {[this] { openFullScreen(); }, QStringLiteral("open_in_full")}, this);
    header->addWidget(label, 1);
    header->addWidget(startOver);
    header->addWidget(m_openButton);

    m_preview = new SignaturePreview(this, previewHeight, this);
    m_preview->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addLayout(header);
    layout->addWidget(m_preview);
    refresh();
}

bool SignaturePad::hasSignature() const
{
    return SignatureStrokePainter::hasSignature(m_strokes);
}

bool SignaturePad::openFullScreen()
{
    // On the heap and guarded: the window may close (and take the page with it) while it runs.
    QPointer<SignaturePad> self(this);
    QPointer<SignatureCaptureDialog> dialog = new SignatureCaptureDialog(m_strokes, window());
    connect(dialog, &SignatureCaptureDialog::saved, this,
            [this](const SignatureStrokes &strokes, const QSizeF &, const QString &base64) {
                // Strokes first, then the announcement, so a slot of changed() that asks the pad
                // sees the new signature.
                m_strokes = strokes;
                refresh();
                emit changed(base64);
            });
    if (m_dialogHook)
        m_dialogHook(dialog);
    const bool saved = dialog->exec() == QDialog::Accepted;
    // The page's parent is the window, so it can be destroyed together with it; the guard then
    // reads null and the delete does nothing.
    delete dialog.data();
    // The pad may be gone after the nested event loop, so no member may be touched before this
    // check.
    if (!self)
        return false;
    if (saved)
        KtMessageBar::showMessage(this, QStringLiteral("Signature saved"));
    return saved;
}

void SignaturePad::clear()
{
    m_strokes.clear();
    refresh();
    emit changed(QString());
}

bool SignaturePad::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_preview && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A press dragged off the preview and released outside doesn't open the page.
        if (mouse->button() == Qt::LeftButton && m_preview->rect().contains(mouse->position().toPoint())) {
            // The pad may no longer exist when this returns, so nothing of it is used afterwards.
            openFullScreen();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SignaturePad::refresh()
{
    m_openButton->setLabel(hasSignature() ? QStringLiteral("Edit Full Screen") : QStringLiteral("Open Full Screen"));
    m_preview->update();
}

} // namespace kestrel
