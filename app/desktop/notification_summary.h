#pragma once

#include <optional>

namespace kestrel {

// The reminders waiting to fire, by kind, for the settings screen's notification panel.
struct NotificationSummary {
    // Nothing where the platform cannot tell whether this program's notifications are allowed.
    std::optional<bool> notificationsEnabled;
    int invoiceReminders = 0;
    int financialYearReminders = 0;
    int meetingReminders = 0;
};

} // namespace kestrel
