#pragma once

#include "app/rendering/doc_style.h"
#include "app/rendering/document_blocks.h"

#include "platform/pdf/flow_document.h"

#include <memory>

namespace kestrel {

// Corporate Elite: header with the company and the title, parties, the numbered table, settlement
// (banking, notes, totals), the acceptance block on a quote, and a footer at the bottom of every page.
std::unique_ptr<pdf::FlowDocument> corporateLayout(const DocumentBlocks &blocks, const DocStyle &style,
                                                   bool isInvoice);

} // namespace kestrel
