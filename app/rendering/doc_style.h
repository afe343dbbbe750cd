#pragma once

#include "app/settings/doc_template.h"

#include <QColor>

namespace kestrel {

// The colours of one document template.
struct DocStyle {
    QColor accent;         // reference, section labels, table header, stamp, frames
    QColor rule;           // 1 pt rules, table borders
    QColor lightFill;      // light panel grounds
    QColor zebra;          // every second item row
    QColor tint;           // light accent-tinted grounds
    QColor darkText;       // names, values, amounts
    QColor mutedText;      // addresses, labels, footers
    QColor pageBackground; // page ground where a layout paints one; the preview's ground

    static const DocStyle &of(DocTemplate templ);
};

} // namespace kestrel
