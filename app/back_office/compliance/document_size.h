#pragma once

#include <QString>

namespace kestrel {

// A stored file's size as the register lists it: "Unknown size", "512 B", "1.5 KB", "1.0 MB".
QString documentSizeText(qint64 bytes);

} // namespace kestrel
