#pragma once

#include "app/rendering/document_inputs.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>

namespace kestrel::samples {

// The fixed sample documents the render tool, the tests and the benches draw.
CompanySettings sampleCompany();          // Karoo Ridge Projects (Pty) Ltd, every field, a logo, terms
QImage sampleLogo();
QImage samplePicture();                   // the picture of the first line
QString samplePicturePath();              // its storage path
DocumentInputs sampleQuote();             // QUO-2026-0017
DocumentInputs sampleInvoice();           // INV-2026-0042
DocumentInputs sampleLongInvoice();       // INV-2026-0043, 60 lines
// The page input of a sample, with its pictures in place.
DocumentPageInput samplePage(const DocumentInputs &inputs, DocTemplate templ = DocTemplate::Corporate);

struct SampleFile {
    QString fileName;                   // "CorporateElite_Quote.pdf"
    std::function<QByteArray()> build;  // the PDF bytes
};
// The quote, invoice and long invoice in each of the eight templates.
QList<SampleFile> documentSamples();
// The company statement and reports; filled in by the statement and report layouts.
QList<SampleFile> reportSamples();

} // namespace kestrel::samples
