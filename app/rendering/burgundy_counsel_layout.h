#pragma once

#include "app/rendering/doc_style.h"
#include "app/rendering/document_blocks.h"

#include "platform/pdf/flow_document.h"

#include <memory>

namespace kestrel {

// Burgundy Counsel: a header band with the framed title and compliance tag, a heavy accent bar, the
// numbered table, bank and notes beside a heavily framed totals box, and the reference in the footer.
std::unique_ptr<pdf::FlowDocument> burgundyCounselLayout(const DocumentBlocks &blocks, const DocStyle &style,
                                                 bool isInvoice);

} // namespace kestrel
