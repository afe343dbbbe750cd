#pragma once

#include <QString>

namespace kestrel {

// Notification ids from 0 to 2147483646, the same for the same text in every run (qHash is seeded
// per process, so it cannot serve): scheduling again for the same subject replaces the earlier one.
class NotificationId {
public:
    static int fromText(const QString &text);
};

} // namespace kestrel
