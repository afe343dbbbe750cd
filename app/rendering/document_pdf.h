#pragma once

#include "app/rendering/document_inputs.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace kestrel {

// Quote and invoice PDFs: A4, in the layout of the page input's template. Pure: the same input
// gives the same pages; no network, no settings read behind the caller's back.
class DocumentPdf {
public:
    static QByteArray build(const DocumentPageInput &page);
    // The whole road of a preview, share or print: the logo and line pictures fetched (failures
    // leave them out), then the pure build above.
    static QCoro::Task<QByteArray> fetchAndBuild(DocumentInputs inputs, CompanySettings company, DocTemplate templ,
                                                 bool showAcceptance);

    // The pages without writing them: how many there are (tests, previews of a page count).
    static int pageCount(const DocumentPageInput &page);

    // "Quote_Q2025-0007.pdf": the type with spaces as "_", "_", the number; characters a file name
    // cannot hold become "_".
    static QString fileName(const DocumentInputs &inputs);
    // "Quote Q2025-0007".
    static QString shareSubject(const DocumentInputs &inputs);

    // The template a preview starts on: the picked one, else the input's, else the company default.
    static DocTemplate currentTemplate(std::optional<DocTemplate> picked, const DocumentInputs &inputs,
                                       const CompanySettings &company);
};

} // namespace kestrel
