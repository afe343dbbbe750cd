#include "platform/pdf/flow_document.h"
#include "platform/pdf/pdf_fonts.h"
#include "tests/support/pdf_objects.h"
#include "tests/support/pdf_text.h"

#include <QImage>
#include <QPdfDocument>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <numeric>

namespace kestrel::pdf {
namespace {

QString flat(const QString &text)
{
    return QString(text).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

std::shared_ptr<Table> numberedRows(int count, const QString &extraEvery7 = {})
{
    QList<TableRow> rows;
    for (int i = 1; i <= count; ++i) {
        QString first = QStringLiteral("Row%1").arg(i, 3, 10, QLatin1Char('0'));
        if (!extraEvery7.isEmpty() && i % 7 == 0)
            first += QStringLiteral("\n") + extraEvery7 + QString::number(i);
        // Wide cells: the reader that extracts the text guesses the reading direction from how much
        // of the page width the text covers.
        rows.append(TableRow{{text(first + QStringLiteral(" work done on site and reported to the owner")),
                              text(QStringLiteral("R %1.00").arg(i), TextStyle{.align = Qt::AlignRight})}});
    }
    TableRow header{{text(QStringLiteral("HEADING")), text(QStringLiteral("AMOUNT"))}, Qt::lightGray};
    return std::make_shared<Table>(QList<TableColumn>{TableColumn::flex(), TableColumn::fixed(80, Qt::AlignRight)},
                                   header, rows);
}

void pageFooter(FlowDocument &doc)
{
    doc.setFooter([](const PageContext &ctx) {
        return padded(text(QStringLiteral("Folio %1/%2").arg(ctx.pageNumber).arg(ctx.pageCount)),
                      Insets{40, 6, 40, 14});
    });
}

TEST(FlowDocument, TableRowsFlowWholeWithHeaderOnEveryPage)
{
    registerPdfFonts();
    FlowDocument doc;
    pageFooter(doc);
    doc.addBlock(text(QStringLiteral("Opening block"), TextStyle{.size = 20}), Insets{40, 40, 40, 0});
    doc.addTable(numberedRows(120, QStringLiteral("second line of ")), Insets{40, 10, 40, 0});
    doc.addBlock(text(QStringLiteral("Closing block")), Insets{40, 10, 40, 0});
    const QStringList pages = test::pdfPageTexts(doc.toPdf());
    ASSERT_GE(pages.size(), 3) << pages.join("|").toStdString();
    ASSERT_EQ(int(pages.size()), doc.pageCount());
    QString all;
    for (int i = 0; i < pages.size(); ++i) {
        const QString page = flat(pages[i]);
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(page.contains(QStringLiteral("HEADING")));
        EXPECT_TRUE(page.contains(QStringLiteral("Folio %1/%2").arg(i + 1).arg(pages.size())));
        // A two-line row never leaves its second line on another page.
        for (int n = 7; n <= 120; n += 7) {
            const bool first = page.contains(QStringLiteral("Row%1").arg(n, 3, 10, QLatin1Char('0')));
            const bool second = page.contains(QStringLiteral("second line of %1 ").arg(n)) ||
                                page.endsWith(QStringLiteral("second line of %1").arg(n));
            EXPECT_EQ(first, second) << n;
        }
        all += page + QLatin1Char(' ');
    }
    for (int n = 1; n <= 120; ++n)
        EXPECT_EQ(all.count(QStringLiteral("Row%1").arg(n, 3, 10, QLatin1Char('0'))), 1) << n;
    EXPECT_TRUE(flat(pages.last()).contains(QStringLiteral("Closing block")));
    EXPECT_FALSE(flat(pages.first()).contains(QStringLiteral("Closing block")));
}

TEST(FlowDocument, KeptBlocksMoveTogetherAndTallBlocksStillEnd)
{
    registerPdfFonts();
    const double page = a4Size().height();
    FlowDocument doc;
    // Room for the title, not for the title and the first row.
    doc.addBlock(column({text(QStringLiteral("Opening block set wide enough to read as a line of text")),
                         spacer(10, page - 60 - text(QStringLiteral("x"))->heightFor(500))}));
    // The title must not end a page away from the table it names.
    doc.addBlock(text(QStringLiteral("Table title, set wide across the page so its text reads as a line")),
                 Insets{40, 10, 40, 0}, true);
    doc.addTable(numberedRows(5), Insets{40, 4, 40, 0});
    // A block taller than a page gets a page of its own and is cut there; the flow goes on.
    // (Every page carries some text: QtPdf leaks reading the text of a page that has none.)
    doc.addBlock(column({text(QStringLiteral("Giant block heading set wide enough to read as one line")),
                         spacer(10, 2 * page)}));
    doc.addBlock(text(QStringLiteral("After the giant")));
    const QStringList pages = test::pdfPageTexts(doc.toPdf());
    ASSERT_EQ(pages.size(), 4);
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Table title")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Table title")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Row001")));
    EXPECT_TRUE(pages[3].contains(QStringLiteral("After the giant")));
}

TEST(Table, ColumnWidthsShareThePage)
{
    registerPdfFonts();
    const QString longText = QStringLiteral("A very long description that would never fit on one line of a page "
                                            "if it were not wrapped inside its own column of the table");
    const TableStyle noPadding{.cellPadding = Insets{}, .headerPadding = Insets{}};
    const Table contentOnly({TableColumn::content(), TableColumn::content(), TableColumn::fixed(50)}, std::nullopt,
                            {TableRow{{text(QStringLiteral("Short")), text(longText), text(QStringLiteral("x"))}}},
                            noPadding);
    const QList<double> widths = contentOnly.columnWidths(400);
    EXPECT_NEAR(std::accumulate(widths.begin(), widths.end(), 0.0), 400, 0.01);
    EXPECT_NEAR(widths[0], text(QStringLiteral("Short"))->naturalWidth(), 0.01); // narrow keeps its width
    EXPECT_NEAR(widths[2], 50, 0.01);
    // The long cell wraps inside its share instead of running off the page.
    EXPECT_GT(text(longText)->naturalWidth(), widths[1]);
    EXPECT_GE(contentOnly.rowHeight(0, 400), 2 * text(QStringLiteral("x"))->heightFor(100) - 0.01);

    // Room to spare without a flexible column: the content columns take it alike.
    const Table roomy({TableColumn::content(), TableColumn::content()}, std::nullopt,
                      {TableRow{{text(QStringLiteral("a")), text(QStringLiteral("b"))}}}, noPadding);
    const QList<double> spare = roomy.columnWidths(300);
    EXPECT_NEAR(spare[0] + spare[1], 300, 0.01);
    EXPECT_NEAR(spare[0], spare[1], 1);

    const Table equal({TableColumn::flex(), TableColumn::flex(), TableColumn::flex(2)}, std::nullopt, {}, noPadding);
    EXPECT_EQ(equal.columnWidths(400), (QList<double>{100, 100, 200}));
}

TEST(Table, HeaderRuleSitsUnderTheHeaderOnEveryPiece)
{
    registerPdfFonts();
    TableStyle style{.cellPadding = Insets::all(4), .headerPadding = Insets::all(4), .headerFill = Qt::white};
    const Table plain({TableColumn::flex()}, TableRow{{text(QStringLiteral("HEAD"))}},
                      {TableRow{{text(QStringLiteral("one"))}}, TableRow{{text(QStringLiteral("two"))}}}, style);
    style.headerRuleColor = Qt::red;
    style.headerRuleWidth = 3;
    const Table ruled({TableColumn::flex()}, TableRow{{text(QStringLiteral("HEAD"))}},
                      {TableRow{{text(QStringLiteral("one"))}}, TableRow{{text(QStringLiteral("two"))}}}, style);
    EXPECT_NEAR(ruled.headerHeight(200), plain.headerHeight(200) + 3, 0.01);
    EXPECT_NEAR(ruled.pieceHeight(1, 2, 200, true, true), plain.pieceHeight(1, 2, 200, true, true) + 3, 0.01);

    // A continuation piece (its second row under a repeated header): the rule lies between them.
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        ruled.paintPiece(painter, QRectF(0, 0, 200, ruled.pieceHeight(1, 2, 200, true, true)), 1, 2, true, true);
    }
    const int band = int(plain.headerHeight(200));
    EXPECT_EQ(image.pixelColor(100, band + 1), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(100, band - 2), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(100, band + 5), QColor(Qt::white));
}

TEST(Table, OuterFrameStandsOutsideEveryPieceAndTheTableKeepsInsideIt)
{
    registerPdfFonts();
    TableStyle style{.cellPadding = Insets::all(4), .headerPadding = Insets::all(4)};
    const auto make = [](const TableStyle &given) {
        return Table({TableColumn::flex(), TableColumn::flex()}, TableRow{{text(QStringLiteral("A")), text(QStringLiteral("B"))}},
                     {TableRow{{text(QStringLiteral("one")), text(QStringLiteral("two"))}}}, given);
    };
    const Table plain = make(style);
    style.outerFrameColor = Qt::red;
    style.outerFrameWidth = 1;
    style.outerFrameMargin = 8;
    const Table framed = make(style);
    // The rows lay out in the width left inside the frame, and the frame adds its room above and below.
    EXPECT_NEAR(framed.pieceHeight(0, 1, 200, true, true), plain.pieceHeight(0, 1, 182, true, true) + 18, 0.01);
    EXPECT_NEAR(framed.naturalWidth(), plain.naturalWidth() + 18, 0.01);

    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        framed.paintPiece(painter, QRectF(0, 0, 200, framed.pieceHeight(0, 1, 200, true, true)), 0, 1, true, true);
    }
    EXPECT_EQ(image.pixelColor(0, 20), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(199, 20), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(100, 0), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(4, 20), QColor(Qt::white)) << "the margin inside the frame stays clear";
}

// One byte a pixel, the red of each: what a grey picture must come back as.
QByteArray reds(const QImage &picture)
{
    QByteArray bytes;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            bytes.append(char(qRed(picture.pixel(x, y))));
    return bytes;
}

QByteArray rgbs(const QImage &picture)
{
    QByteArray bytes;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            bytes.append(char(qRed(p))).append(char(qGreen(p))).append(char(qBlue(p)));
        }
    return bytes;
}

TEST(FlowDocument, GreyPicturesComeBackPixelForPixelAsOneChannelOnEveryPage)
{
    // Antialiased black on white, left half dark: every pixel grey but not only black and white.
    QImage stroke(301, 150, QImage::Format_RGB32);
    stroke.fill(Qt::white);
    {
        QPainter painter(&stroke);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(QRectF(0, 0, 150.5, 150), Qt::black);
        painter.setPen(QPen(Qt::black, 2.8));
        painter.drawLine(QPointF(160, 10), QPointF(290, 140));
    }
    QImage ramp(50, 40, QImage::Format_Grayscale8);
    for (int y = 0; y < ramp.height(); ++y)
        for (int x = 0; x < ramp.width(); ++x)
            ramp.scanLine(y)[x] = uchar((x * 5 + y * 3) % 256);
    QImage colour(20, 10, QImage::Format_RGB32);
    colour.fill(QColor(200, 30, 40));
    colour.setPixel(3, 4, qRgb(10, 20, 30));

    FlowDocument doc(a4Size());
    doc.addBlock(losslessImage(stroke, QSizeF(200, 100)), Insets{});
    doc.addBlock(losslessImage(colour, QSizeF(40, 20)), Insets{});
    doc.addBlock(vspace(720), Insets{});
    doc.addBlock(text(QStringLiteral("Second page")), Insets{});
    const NodePtr rampNode = losslessImage(ramp, QSizeF(50, 40));
    doc.addBlock(rampNode, Insets{});
    doc.addBlock(rampNode, Insets{});
    const QByteArray pdf = doc.toPdf();

    EXPECT_EQ(test::pdfMisplacedObjects(pdf), QStringList());
    const QList<test::PdfPicture> pictures = test::pdfPictures(pdf);
    // The picture drawn twice is in the file once.
    ASSERT_EQ(pictures.size(), 3);
    EXPECT_EQ(pictures[0].colorSpace, "DeviceGray");
    EXPECT_EQ(QSize(pictures[0].width, pictures[0].height), stroke.size());
    EXPECT_TRUE(pictures[0].pixels == reds(stroke)) << "the grey picture changed";
    // Colour stays three channels, as exact.
    EXPECT_EQ(pictures[1].colorSpace, "DeviceRGB");
    EXPECT_TRUE(pictures[1].pixels == rgbs(colour));
    EXPECT_EQ(pictures[2].colorSpace, "DeviceGray");
    EXPECT_TRUE(pictures[2].pixels == reds(ramp));

    // A reader opens it and shows the picture where it was laid out (centred in the page's width):
    // dark left, light right.
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument reader;
    reader.load(&buffer);
    ASSERT_EQ(reader.pageCount(), 2);
    QImage page(595, 842, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter(&page).drawImage(0, 0, reader.render(0, page.size()));
    EXPECT_LT(qGray(page.pixel(247, 50)), 40);
    EXPECT_GT(qGray(page.pixel(347, 80)), 215);
    EXPECT_TRUE(flat(reader.getAllText(1).text()).contains(QStringLiteral("Second page")));
}

} // namespace
} // namespace kestrel::pdf
