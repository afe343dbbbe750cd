#pragma once

#include "app/rendering/doc_style.h"
#include "app/rendering/document_blocks.h"

#include "platform/pdf/flow_document.h"

#include <memory>

namespace kestrel {

// Platinum Ledger: heavy accent bars, the title over a reference chip, the client beside a framed
// amount box, the heavy-border table, the totals stack, a framed banking and notes box and a closing sentence.
std::unique_ptr<pdf::FlowDocument> platinumLedgerLayout(const DocumentBlocks &blocks, const DocStyle &style,
                                                       bool isInvoice);

} // namespace kestrel
