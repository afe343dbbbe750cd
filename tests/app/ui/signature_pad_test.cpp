// The signature pad: strokes from mouse drags and a pen at their sub-pixel positions, the saved
// picture (size, white ground, black ink, a one-point dot), when the page may save, and what the
// pad's owner hears after a save, a close and Start Over.
#include "app/ui/app_theme.h"
#include "app/ui/kt_button.h"
#include "app/ui/signature_pad.h"

#include <QDir>
#include <QImage>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTabletEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

// Drives the signature widgets with synthetic input and checks the strokes, pictures and signals
// that come out. Strokes enter through drag() and pen(), the canvas records them, the capture page
// saves them with a Base64 PNG, and the pad passes that picture on through its changed signal.
// decoded() turns the Base64 text back into an image so that size and pixels can be compared.
// Where the pad opens its page, the steps must be installed with setDialogHook() before
// openFullScreen(), since its return value already tells how the page ended.
QImage decoded(const QString &base64)
{
    return QImage::fromData(QByteArray::fromBase64(base64.toLatin1()), "PNG");
}

// The first point becomes the press, later ones moves, and the last is repeated as the release.
// The list must not be empty, because first() and last() need an element.
void drag(QWidget *widget, const QList<QPoint> &points)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        QTest::mouseMove(widget, points[i]);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, points.last());
}

// Takes a QPointF, so fractions such as 100.25 reach the widget, which the whole-pixel points of
// drag() cannot provide. sendEvent() delivers synchronously, so the stroke is up to date when this
// returns.
void pen(QWidget *widget, QEvent::Type type, const QPointF &at)
{
    // Static because the event keeps a pointer to the device, and one stroke's events should all
    // come from the same pen.
    static const QPointingDevice stylus(QStringLiteral("test pen"), 77, QInputDevice::DeviceType::Stylus,
                                        QPointingDevice::PointerType::Pen,
                                        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 2);
    // buttons() describes the state after the event, so a release holds none even though the left
    // button is what caused it.
    const Qt::MouseButtons held = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
    QTabletEvent event(type, &stylus, at, widget->mapToGlobal(at), 0.7, 0, 0, 0, 0, 0, Qt::NoModifier,
                       Qt::LeftButton, held);
    QApplication::sendEvent(widget, &event);
}

// Builds the path only. Saving does not create the directory, so it has to exist or the save calls
// fail.
QString artifact(const QString &name)
{
    return QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(name);
}

TEST(SignaturePad, DragsAndPenStrokesKeepEveryPointFromTheTwoPixelMark)
{
    SignatureCanvas canvas;
    canvas.resize(600, 400);
    canvas.show();

    // (11, 10) is 1 px from the press and (13, 10) is 3 px, so the stroke starts at (13, 10); the
    // press and the short move are dropped.
    drag(&canvas, {{10, 10}, {11, 10}, {13, 10}, {50, 40}, {80, 41}});
    drag(&canvas, {{200, 200}, {201, 201}});  // under 2 px: a click, no stroke
    drag(&canvas, {{300, 300}, {300, 303}});  // recognised on its last move: one point
    // The first move is 0.5 px from the press and leaves no point; the second is about 2.4 px away
    // and starts the stroke. The release repeats the last move's position and adds nothing.
    pen(&canvas, QEvent::TabletPress, {100.25, 150.5});
    pen(&canvas, QEvent::TabletMove, {100.75, 150.5});
    pen(&canvas, QEvent::TabletMove, {102.5, 151.25});
    pen(&canvas, QEvent::TabletMove, {140.125, 180.625});
    pen(&canvas, QEvent::TabletRelease, {140.125, 180.625});

    const SignatureStrokes expected{
        {{13, 10}, {50, 40}, {80, 41}},
        {{300, 303}},
        {{102.5, 151.25}, {140.125, 180.625}},
    };
    EXPECT_EQ(canvas.strokes(), expected);
    EXPECT_EQ(canvas.canvasSize(), QSizeF(600, 400));
    EXPECT_TRUE(canvas.grab().save(artifact("signature_canvas.png")));
}

TEST(SignaturePad, PictureIsTheBoxRoundedUpOnWhiteWithBlackInk)
{
    // The dot sits on a pixel centre, which makes its coverage symmetric. The empty third stroke
    // must be passed over without harm.
    const SignatureStrokes strokes{{{500.5, 300.5}}, {{100, 100}, {300, 100}}, {}};
    // The width 1000.4 is rounded up to 1001, so ink at the far edge is not cut off.
    const QImage image = decoded(SignatureStrokePainter::renderBase64(strokes, QSizeF(1000.4, 600)));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1001, 600));
    EXPECT_EQ(image.pixel(0, 0), qRgba(255, 255, 255, 255));
    // The last column is covered only in part by the 1000.4 wide box, yet it has to be solid white
    // too.
    EXPECT_EQ(image.pixel(1000, 599), qRgba(255, 255, 255, 255));
    EXPECT_EQ(image.pixel(200, 100), qRgba(0, 0, 0, 255)) << "opaque black, not the screen's 87 %";
    // The dot is 2.8 across: three pixels dark, none beyond.
    int dark = 0;
    // Centred on 500.5 with a radius of 1.4, the dot spans 499.1 to 501.9, which darkens pixels
    // 499, 500 and 501. The threshold of 128 leaves out faint edge smoothing.
    for (int x = 495; x <= 506; ++x)
        dark += qGray(image.pixel(x, 300)) < 128 ? 1 : 0;
    EXPECT_EQ(dark, 3);
    EXPECT_LT(qGray(image.pixel(500, 300)), 40);
    EXPECT_EQ(image.pixel(503, 300), qRgba(255, 255, 255, 255));
    // Strokes without points are not a signature, however many there are.
    EXPECT_EQ(SignatureStrokePainter::hasSignature({{}, {}}), false);
}

TEST(SignaturePad, PageSavesOnlyADrawingAndWorksOnACopy)
{
    AppTheme::apply(ThemePreset::all().first());
    const SignatureStrokes initial{{{10, 10}, {40, 40}}};
    SignatureCaptureDialog page(initial);
    page.show();
    // The strokes handed to the constructor count as a drawing, so the page may save before
    // anything new is drawn.
    EXPECT_TRUE(page.canSave());
    page.clear();
    EXPECT_FALSE(page.canSave());
    QSignalSpy saved(&page, &SignatureCaptureDialog::saved);
    QTest::keyClick(&page, Qt::Key_Return);
    EXPECT_EQ(saved.count(), 0) << "nothing drawn, nothing saved";
    EXPECT_TRUE(page.isVisible());

    // (20, 25) is 5 px from the press and becomes the first kept point, hence the two-point stroke
    // expected below.
    drag(page.canvas(), {{20, 20}, {20, 25}, {60, 60}});
    ASSERT_TRUE(page.canSave());
    EXPECT_TRUE(page.grab().save(artifact("signature_capture_page.png")));
    // Set after drawing, so the picture's size must follow this value and not the widget's, while
    // the strokes keep their coordinates.
    page.canvas()->setCanvasSize(QSizeF(1000.4, 600));
    QTest::keyClick(&page, Qt::Key_Return);
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(page.result(), QDialog::Accepted);
    // Argument 0 of the signal carries the strokes and argument 2 the Base64 PNG.
    EXPECT_EQ(saved[0][0].value<SignatureStrokes>(), (SignatureStrokes{{{20, 25}, {60, 60}}}));
    EXPECT_EQ(decoded(saved[0][2].toString()).size(), QSize(1001, 600));
}

TEST(SignaturePad, OwnerHearsSavesAndStartOverButNotAClosedPage)
{
    AppTheme::apply(ThemePreset::all().first());
    SignaturePad pad(180);
    pad.resize(640, 260);
    pad.show();
    QSignalSpy changed(&pad, &SignaturePad::changed);
    pad.clear();
    // Asserted first because takeFirst() needs an element. Taking it also empties the spy, so
    // later counts start from zero.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.takeFirst()[0].toString(), "") << "Start Over reports even an empty pad";

    auto *open = pad.findChild<KTButton *>();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->label(), "Open Full Screen");

    // The zero timer postpones the drag and save until events are processed inside
    // openFullScreen(). With the page as context, the callback is dropped if the page is destroyed
    // first.
    pad.setDialogHook([](SignatureCaptureDialog *page) {
        QTimer::singleShot(0, page, [page] {
            drag(page->canvas(), {{30, 30}, {30, 40}, {200, 90}});
            page->save();
        });
    });
    EXPECT_TRUE(pad.openFullScreen());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FALSE(decoded(changed.takeFirst()[0].toString()).isNull());
    EXPECT_EQ(pad.strokes(), (SignatureStrokes{{{30, 40}, {200, 90}}}));
    EXPECT_EQ(open->label(), "Edit Full Screen");
    EXPECT_TRUE(pad.grab().save(artifact("signature_pad_preview.png")));

    // The page starts from the pad's strokes; Start Over there and a close leave the pad alone.
    SignatureStrokes seen;
    // seen is captured by reference and filled while openFullScreen() runs, so it has to outlive
    // that call. It is read before clear(), which empties the canvas.
    pad.setDialogHook([&seen](SignatureCaptureDialog *page) {
        QTimer::singleShot(0, page, [page, &seen] {
            seen = page->canvas()->strokes();
            page->clear();
            QTest::keyClick(page, Qt::Key_Escape);
        });
    });
    // Escape ends the page without a save, so the result is false and no changed signal follows.
    EXPECT_FALSE(pad.openFullScreen());
    EXPECT_EQ(seen, pad.strokes());
    EXPECT_EQ(pad.strokes(), (SignatureStrokes{{{30, 40}, {200, 90}}}));
    EXPECT_EQ(changed.count(), 0);

    pad.clear();
    EXPECT_FALSE(pad.hasSignature());
    EXPECT_EQ(open->label(), "Open Full Screen");
    EXPECT_EQ(changed.takeFirst()[0].toString(), "");
}

TEST(SignaturePad, PreviewScalesStrokesBeyondItDownButNeverUp)
{
    SignaturePad pad(180);
    pad.resize(500, 240);
    pad.show();
    pad.setDialogHook([](SignatureCaptureDialog *page) {
        QTimer::singleShot(0, page, [page] {
            // Sets strokes directly, at coordinates well beyond the 500 by 240 pad, so the preview
            // has to shrink them.
            page->canvas()->setStrokes({{{50, 100}, {900, 560}}});
            page->save();
        });
    });
    ASSERT_TRUE(pad.openFullScreen());
    auto *preview = pad.findChild<QWidget *>("signaturePreview");
    ASSERT_TRUE(preview);
    const QImage shown = preview->grab().toImage();
    EXPECT_TRUE(shown.save(artifact("signature_pad_scaled_preview.png")));
    // Scaled by 180 / 561.4, the far end lands near (289, 180), inside the box, not past it.
    const qreal scale = shown.devicePixelRatio();
    bool inkNearCorner = false;
    // The window surrounds the expected end of the line, and one dark pixel in it is enough.
    for (int x = 260; x < 300; ++x)
        for (int y = 150; y < preview->height() - 1; ++y)
            inkNearCorner |= qGray(shown.pixel(int(x * scale), int(y * scale))) < 100;
    EXPECT_TRUE(inkNearCorner);
}

} // namespace
} // namespace kestrel
