/*
 * Spreads one DocumentInputs over the arguments and options of showDocumentPreview and finishes
 * when that call does.
 */
#include "app/shell/document_preview.h"

#include "app/rendering/document_preview_dialog.h"

namespace kestrel {

// The inputs are taken by value, so the coroutine keeps its own copy while it is suspended, even
// after the caller's object has gone.
QCoro::Task<> openDocumentPreview(QWidget *context, DocumentInputs inputs, bool autoShare)
{
    DocumentPreviewOptions options;
    options.clientVatNumber = inputs.clientVatNumber;
    options.autoShare = autoShare;
    options.amountPaid = inputs.amountPaid;
    options.paidAt = inputs.paidAt;
    options.paymentMethod = inputs.paymentMethod;
    options.depositMode = inputs.depositMode;
    options.depositAmount = inputs.depositAmount;
    co_await showDocumentPreview(context, inputs.clientAddress, inputs.clientEmail, inputs.clientName,
                                 inputs.issueDate, inputs.number, inputs.depositPercent, inputs.discountPercent,
                                 inputs.docType, inputs.items, inputs.notes, inputs.termDate, std::move(options));
}

} // namespace kestrel
