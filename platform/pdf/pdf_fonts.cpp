/*
 * Loads the built-in font files on first use and hands out fonts, plus a device to measure them
 * on. Asking for a font runs the loading itself, so layouts need no set-up call of their own. The
 * family name is kept in one shared string that is settled during that single load.
 */
#include "platform/pdf/pdf_fonts.h"

#include <QFontDatabase>
#include <QImage>
#include <QLoggingCategory>

#include <mutex>

namespace kestrel::pdf {

namespace {
Q_LOGGING_CATEGORY(lcPdf, "kestrel.pdf")

QString g_family;

void loadFonts()
{
    // The last file that loads names the family. When neither loads, the fixed name below is used,
    // so Qt looks for an installed font of that name.
    for (const char *file : {":/kestrel/pdf/fonts/LiberationSans-Regular.ttf",
                             ":/kestrel/pdf/fonts/LiberationSans-Bold.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (id < 0 || families.isEmpty()) {
            qCWarning(lcPdf) << "built-in font missing:" << file;
            continue;
        }
        g_family = families.first();
    }
    if (g_family.isEmpty())
        g_family = QStringLiteral("Liberation Sans");
}
} // namespace

QString registerPdfFonts()
{
    static std::once_flag once;
    // Threads that arrive during the first load wait here, so none reads the name half-written.
    std::call_once(once, loadFonts);
    return g_family;
}

QFont pdfFont(double size, bool bold, double letterSpacing)
{
    QFont font(registerPdfFonts());
    font.setPointSizeF(size);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    font.setKerning(true);
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

QPaintDevice *measureDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        // 72 dots per inch: 2834.6 dots per metre.
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return &device;
}

} // namespace kestrel::pdf
