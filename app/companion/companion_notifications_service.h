#pragma once

#include <QCoroTask>

namespace kestrel {

// The employees' notification feed.
class CompanionNotificationsService {
public:
    // Starts the process-wide feed. The feed and its poll come with the companion mode; until then
    // start-up's call has nothing to start.
    static QCoro::Task<> initializeFeed();
};

} // namespace kestrel
