/*
 * Picks the unit by 1024-based thresholds and keeps one decimal above bytes; zero and negative
 * counts read as unknown.
 */
#include "app/back_office/compliance/document_size.h"

namespace kestrel {

QString documentSizeText(qint64 bytes)
{
    if (bytes <= 0)
        return QStringLiteral("Unknown size");
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    // For example, 2621440 / 1048576 gives "2.5 MB".
    if (bytes >= 1048576)
        return QString::number(double(bytes) / 1048576, 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(bytes) / 1024, 'f', 1) + QStringLiteral(" KB");
}

} // namespace kestrel
