#pragma once

#include <QByteArray>

namespace kestrel {

// The company logo as stored: the centred square of the picture, cut down to at most 800 by 800,
// as PNG. Throws AppException "This file is not a readable image." for bytes that decode to no
// picture, so such a file never becomes the logo.
QByteArray prepareLogoBytes(const QByteArray &bytes);

} // namespace kestrel
