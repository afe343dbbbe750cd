/*
 * Supplies the fixed company, pictures and document inputs, and turns them into buildable sample
 * files. The quote and both invoices start from baseInputs and override what differs, then
 * samplePage joins such inputs with the company, a template and the images. The pictures are
 * painted in memory, so no image file is needed. A line item refers to its picture by a path, and
 * samplePage stores the image under that same path. documentSamples combines the three documents
 * with each template and defers the drawing until build is called.
 */
#include "tools/render_samples/sample_fixtures.h"

#include "app/rendering/document_pdf.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace kestrel::samples {

// The logo travels in two forms: here as base64 text of a PNG, and in samplePage as a ready image.
// Both come from sampleLogo, so a change there reaches both.
CompanySettings sampleCompany()
{
    CompanySettings company;
    company.companyName = QStringLiteral("Karoo Ridge Projects (Pty) Ltd");
    company.tradingName = QStringLiteral("Karoo Ridge Projects");
    company.regNumber = QStringLiteral("2019/482716/07");
    company.vatNumber = QStringLiteral("4123456789");
    company.taxNumber = QStringLiteral("9087654321");
    company.address = QStringLiteral("14 Voortrekker Street");
    company.city = QStringLiteral("Graaff-Reinet");
    company.province = QStringLiteral("Eastern Cape");
    company.postalCode = QStringLiteral("6280");
    company.country = QStringLiteral("South Africa");
    company.email = QStringLiteral("accounts@karooridge.co.za");
    company.phone = QStringLiteral("+27 49 892 1100");
    company.website = QStringLiteral("www.karooridge.co.za");
    company.bankName = QStringLiteral("First National Bank");
    company.bankAccount = QStringLiteral("62845190337");
    company.bankBranch = QStringLiteral("250655");
    company.bankAccountType = QStringLiteral("Cheque");
    company.isVatRegistered = true;
    company.defaultTerms = QStringLiteral("Payment within 30 days of invoice. Prices exclude travel beyond 50 km. "
                                          "Quotes are valid for 30 days.");
    company.includeDefaultTerms = true;
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer writes into png and must be open before the image is saved to it. PNG keeps the
    // transparency around the logo.
    buffer.open(QIODevice::WriteOnly);
    sampleLogo().save(&buffer, "PNG");
    company.logoBytesBase64 = QString::fromLatin1(png.toBase64());
    return company;
}

QImage sampleLogo()
{
    QImage logo(200, 200, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the clear is needed before drawing; the corners
    // outside the circle stay transparent.
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8B, 0x69, 0x14));
    p.drawEllipse(QRectF(8, 8, 184, 184));
    QPainterPath ridge;
    ridge.moveTo(30, 140);
    ridge.lineTo(80, 70);
    ridge.lineTo(110, 110);
    ridge.lineTo(135, 85);
    ridge.lineTo(170, 140);
    ridge.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(ridge);
    return logo;
}

QImage samplePicture()
{
    QImage picture(320, 240, QImage::Format_RGB32);
    QPainter p(&picture);
    // The gradient runs over the full height of 240, and the first fill covers the whole image, so
    // no separate clear is needed. Later rectangles paint over earlier ones, so their order
    // matters.
    QLinearGradient sky(0, 0, 0, 240);
    sky.setColorAt(0, QColor(0x3B, 0x82, 0xF6));
    sky.setColorAt(1, QColor(0xBF, 0xDB, 0xFE));
    p.fillRect(picture.rect(), sky);
    p.fillRect(QRect(40, 50, 240, 150), QColor(0xF8, 0xFA, 0xFC));
    p.fillRect(QRect(40, 50, 240, 24), QColor(0x1E, 0x29, 0x3B));
    p.fillRect(QRect(60, 95, 120, 14), QColor(0x94, 0xA3, 0xB8));
    p.fillRect(QRect(60, 120, 180, 10), QColor(0xCB, 0xD5, 0xE1));
    p.fillRect(QRect(60, 140, 160, 10), QColor(0xCB, 0xD5, 0xE1));
    return picture;
}

// Used both by the first line item and as the key of the image map. Taking it from one function
// keeps the two equal.
QString samplePicturePath()
{
    return QStringLiteral("company-1/items/website-build.png");
}

namespace {

// Quantity times price gives 12500, 1788 and 1625, or 15913 before the discount. The lines cover a
// picture, a fractional quantity and a zero rate. The term date is 30 days after the issue date,
// in step with the payment terms of sampleCompany.
DocumentInputs baseInputs()
{
    DocumentInputs in;
    in.clientName = QStringLiteral("Mokoena Plumbing (Pty) Ltd");
    in.clientEmail = QStringLiteral("office@mokoenaplumbing.co.za");
    in.clientAddress = QStringLiteral("22 Church Street, Cradock, 5880");
    in.clientVatNumber = QStringLiteral("4987654321");
    in.issueDate = QDate(2026, 3, 5);
    in.termDate = QDate(2026, 4, 4);
    in.items = {
        DocPreviewItem{QStringLiteral("Website design and build"), 1, 12500.00, 0.15, samplePicturePath()},
        DocPreviewItem{QStringLiteral("Hosting (12 months)"), 12, 149.00, 0.15},
        DocPreviewItem{QStringLiteral("On-site training, hours"), 2.5, 650.00, 0},
    };
    // Discount and deposit are given as whole percentages, while the rates of the lines above are
    // fractions, 0.15 for 15%.
    in.discountPercent = 10;
    in.depositPercent = 40;
    in.depositMode = QStringLiteral("percent");
    return in;
}

} // namespace

DocumentInputs sampleQuote()
{
    DocumentInputs in = baseInputs();
    in.docType = QStringLiteral("Quote");
    in.number = QStringLiteral("QUO-2026-0017");
    in.notes = QStringLiteral("Includes two rounds of design changes. Training takes place at the client's offices.");
    return in;
}

DocumentInputs sampleInvoice()
{
    DocumentInputs in = baseInputs();
    in.docType = QStringLiteral("Invoice");
    in.number = QStringLiteral("INV-2026-0042");
    in.notes = std::nullopt;
    return in;
}

// Sixty lines of 100.00 come to 6000. Clearing the base items also drops the one with a picture,
// and discount and deposit are set to zero.
DocumentInputs sampleLongInvoice()
{
    DocumentInputs in = baseInputs();
    in.docType = QStringLiteral("Invoice");
    in.number = QStringLiteral("INV-2026-0043");
    in.notes = std::nullopt;
    in.discountPercent = 0;
    in.depositPercent = 0;
    in.items.clear();
    for (int i = 1; i <= 60; ++i) {
        QString description = QStringLiteral("Service line %1").arg(i, 2, 10, QLatin1Char('0'));
        if (i % 10 == 0)
            description += QStringLiteral("\nScheduled maintenance visit and site report\nParts billed separately");
        in.items.append(DocPreviewItem{description, 1, 100.00, 0.15});
    }
    return in;
}

// The picture is added whatever the inputs hold, so the long invoice carries an image that none of
// its items refers to.
DocumentPageInput samplePage(const DocumentInputs &inputs, DocTemplate templ)
{
    DocumentPageInput page;
    page.inputs = inputs;
    page.company = sampleCompany();
    page.templ = templ;
    page.showAcceptance = true;
    page.assets.logo = sampleLogo();
    page.assets.itemImages.insert(samplePicturePath(), samplePicture());
    return page;
}

QList<SampleFile> documentSamples()
{
    QList<SampleFile> files;
    for (const DocTemplateInfo &info : DocTemplates::all()) {
        // remove edits the string in place, hence the copy of the display name. Names must remain
        // distinct without their spaces, or the files of two templates would overwrite each other.
        const QString layout = QString(info.displayName).remove(QLatin1Char(' '));
        // The lambdas run after this loop has ended, so they capture the template by value instead
        // of referring to info.
        const DocTemplate templ = info.value;
        files.append({layout + QStringLiteral("_Quote.pdf"),
                      [templ] { return DocumentPdf::build(samplePage(sampleQuote(), templ)); }});
        files.append({layout + QStringLiteral("_Invoice.pdf"),
                      [templ] { return DocumentPdf::build(samplePage(sampleInvoice(), templ)); }});
        files.append({layout + QStringLiteral("_InvoiceLong.pdf"),
                      [templ] { return DocumentPdf::build(samplePage(sampleLongInvoice(), templ)); }});
    }
    return files;
}

} // namespace kestrel::samples
