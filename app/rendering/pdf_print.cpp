/*
 * Offers a finished PDF in the print dialog and, once accepted, draws its pages onto the printer
 * as images. A PDF that fails to load or has no pages stops before the painter opens, so no print
 * job is started.
 */
#include "app/rendering/pdf_print.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>

namespace kestrel {

QCoro::Task<> PdfPrint::showPrintDialog(QWidget *parent, QByteArray pdf, QString jobName)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(jobName);
    if (dialog.exec() == QDialog::Accepted)
        printPages(pdf, printer);
    co_return;
}

bool PdfPrint::printPages(const QByteArray &pdf, QPrinter &printer)
{
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() == 0)
        return false;
    QPainter painter(&printer);
    if (!painter.isActive())
        return false;
    for (int page = 0; page < document.pageCount(); ++page) {
        // The painter already opens on the first sheet; a newPage() before page 0 would feed a
        // blank one.
        if (page > 0)
            printer.newPage();
        const QRect target = painter.viewport();
        const QSizeF points = document.pagePointSize(page);
        // Fits the page without distortion: 600 x 800 points in a viewport of 3000 x 3200 become
        // 2400 x 3200, drawn from the top left corner.
        QSize size = points.scaled(target.size(), Qt::KeepAspectRatio).toSize();
        const QImage image = document.render(page, size);
        painter.drawImage(QRect(target.topLeft(), size), image);
    }
    return true;
}

} // namespace kestrel
