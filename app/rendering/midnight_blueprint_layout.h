#pragma once

#include "app/rendering/doc_style.h"
#include "app/rendering/document_blocks.h"

#include "platform/pdf/flow_document.h"

#include <memory>

namespace kestrel {

// Midnight Blueprint: the whole of every page on a cream ground, sections parted by leaf rules, an
// open item list, a filled totals box and the reference in the footer.
std::unique_ptr<pdf::FlowDocument> midnightBlueprintLayout(const DocumentBlocks &blocks, const DocStyle &style,
                                                 bool isInvoice);

} // namespace kestrel
