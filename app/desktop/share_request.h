#pragma once

#include <QString>

#include <optional>

namespace kestrel {

// One file handed to the share dialog.
struct ShareRequest {
    QString filePath;    // full path, native separators
    QString displayName; // the caller's file name
    std::optional<QString> subject;
    std::optional<QString> text;
};

} // namespace kestrel
