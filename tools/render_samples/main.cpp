// kestrel_render_samples OUTDIR: writes every sample document as a PDF and a PNG of its first page,
// offscreen and without a backend, so a layout change can be looked at and checked.
#include "tools/render_samples/sample_fixtures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPdfDocument>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    // The platform plugin is picked while QGuiApplication is constructed, so the variable has to
    // be set before that. A value already in the environment is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: kestrel_render_samples OUTDIR\n");
        return 2;
    }
    QDir out(args.at(1));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(args.at(1)));
        return 1;
    }
    QList<kestrel::samples::SampleFile> files = kestrel::samples::documentSamples();
    files += kestrel::samples::reportSamples();
    int failures = 0;
    for (const kestrel::samples::SampleFile &sample : files) {
        const QString pdfPath = out.filePath(sample.fileName);
        QFile file(pdfPath);
        const QByteArray bytes = sample.build();
        // The empty check comes first, so a sample that builds nothing never creates or truncates
        // its file. A short write counts as a failure too, and the loop goes on to the next
        // sample.
        if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "failed: %s\n", qPrintable(sample.fileName));
            ++failures;
            continue;
        }
        // Closing flushes buffered bytes, so the load below reads the complete file back from
        // disk.
        file.close();
        QPdfDocument pdf;
        if (pdf.load(pdfPath) != QPdfDocument::Error::None || pdf.pageCount() < 1) {
            std::fprintf(stderr, "unreadable: %s\n", qPrintable(sample.fileName));
            ++failures;
            continue;
        }
        const QSizeF points = pdf.pagePointSize(0);
        // Page sizes are in points, 72 to the inch, so doubling gives 144 dpi: an A4 page of 595 x
        // 842 points becomes 1190 x 1684 pixels.
        const QImage page = pdf.render(0, (points * 2).toSize());
        QString pngPath = pdfPath;
        // Swaps the last four characters, so every sample file name must end in a four-character
        // extension such as .pdf.
        pngPath.replace(pngPath.size() - 4, 4, QStringLiteral(".png"));
        if (!page.save(pngPath)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(pngPath));
            ++failures;
            continue;
        }
        std::printf("%s  %d page(s)\n", qPrintable(sample.fileName), pdf.pageCount());
    }
    return failures == 0 ? 0 : 1;
}
