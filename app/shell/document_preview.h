#pragma once

#include "app/rendering/document_inputs.h"

#include <QCoroTask>

class QWidget;

namespace kestrel {

// The document preview as the sales editors open it: the page of `inputs` over `context`'s window,
// sharing at once when asked. Completes when the preview closes.
QCoro::Task<> openDocumentPreview(QWidget *context, DocumentInputs inputs, bool autoShare);

} // namespace kestrel
