#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kestrel {

// The image bytes of a stored signature: a data link ("data:image/png;base64,...") or the bare
// Base64 body of a PNG. Line breaks and blanks inside the Base64 are ignored; anything else that is
// not Base64, and an empty text, gives none. Whether the bytes form an image is the viewer's concern.
std::optional<QByteArray> signatureBytes(const QString &stored);

} // namespace kestrel
