#pragma once

#include "app/rendering/doc_style.h"
#include "app/rendering/document_blocks.h"

#include "platform/pdf/flow_document.h"

#include <memory>

namespace kestrel {

// Slate Minimal: title and company over a full-width accent line, a soft details box, a filled total
// box beside the client, the borderless table, the totals stamp and a one-line footer.
std::unique_ptr<pdf::FlowDocument> slateMinimalLayout(const DocumentBlocks &blocks, const DocStyle &style,
                                                 bool isInvoice);

} // namespace kestrel
