#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

class QPrinter;
class QWidget;

namespace kestrel {

// PDF bytes through the system print dialog, where they can be printed or saved.
class PdfPrint {
public:
    // Opens the dialog under the job name; prints every page when the user accepts.
    static QCoro::Task<> showPrintDialog(QWidget *parent, QByteArray pdf, QString jobName);
    // Every page of the PDF onto the printer, each scaled to the printable page; false when the
    // bytes are no PDF.
    static bool printPages(const QByteArray &pdf, QPrinter &printer);
};

} // namespace kestrel
