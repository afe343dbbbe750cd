#include "app/desktop/notification_id.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace kestrel {

int NotificationId::fromText(const QString &text)
{
    // 32-bit FNV-1a over the UTF-8 bytes, read as a signed number.
    std::uint32_t hash = 2166136261u;
    for (const char byte : text.toUtf8()) {
        hash ^= static_cast<std::uint8_t>(byte);
        hash *= 16777619u;
    }
    const std::int64_t signedHash = static_cast<std::int32_t>(hash);
    return static_cast<int>(std::llabs(signedHash) % 2147483647);
}

} // namespace kestrel
