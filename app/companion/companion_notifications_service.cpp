/*
 * Completes as soon as it is called, without waiting for anything.
 */
#include "app/companion/companion_notifications_service.h"

namespace kestrel {

QCoro::Task<> CompanionNotificationsService::initializeFeed()
{
    co_return;
}

} // namespace kestrel
