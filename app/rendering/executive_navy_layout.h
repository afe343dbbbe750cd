#pragma once

#include "app/rendering/doc_style.h"
#include "app/rendering/document_blocks.h"

#include "platform/pdf/flow_document.h"

#include <memory>

namespace kestrel {

// Executive Navy: thin accent bars, the company beside a framed title box, the client beside a
// summary box, the borderless table, banking and notes beside the totals stack, and a footer line.
std::unique_ptr<pdf::FlowDocument> executiveNavyLayout(const DocumentBlocks &blocks, const DocStyle &style,
                                                       bool isInvoice);

} // namespace kestrel
