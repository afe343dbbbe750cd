#pragma once

#include <QFont>
#include <QString>

class QPaintDevice;

namespace kestrel::pdf {

// Registers the built-in Liberation Sans (regular and bold) with the font database once per process
// and gives its family name. Needs a QGuiApplication; safe to call from every layout.
QString registerPdfFonts();

// The document font at `size` points (on a 72 dpi device a point is a unit), unhinted so a measure
// taken here matches what the PDF writer places.
QFont pdfFont(double size, bool bold = false, double letterSpacing = 0);

// A 72 dpi device to measure text on before any page exists.
QPaintDevice *measureDevice();

} // namespace kestrel::pdf
