#pragma once

#include "app/rendering/doc_style.h"
#include "app/rendering/document_blocks.h"

#include "platform/pdf/flow_document.h"

#include <memory>

namespace kestrel {

// Graphite Edge: dark bands at the top and the foot, the company beside a large amount, the client,
// a numbered table without pictures or VAT columns, the totals stack and a tinted banking and notes box.
std::unique_ptr<pdf::FlowDocument> graphiteEdgeLayout(const DocumentBlocks &blocks, const DocStyle &style,
                                                       bool isInvoice);

} // namespace kestrel
