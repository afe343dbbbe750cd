#pragma once

#include "app/rendering/doc_style.h"
#include "app/rendering/document_blocks.h"

#include "platform/pdf/flow_document.h"

#include <memory>

namespace kestrel {

// Emerald Brief: a company panel beside the key block, a ruled item table, a framed totals box, a
// tinted bank-and-notes box with an accent edge, and a footer line that thanks the client.
std::unique_ptr<pdf::FlowDocument> emeraldBriefLayout(const DocumentBlocks &blocks, const DocStyle &style,
                                                 bool isInvoice);

} // namespace kestrel
