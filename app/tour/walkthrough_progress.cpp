/*
 * Sends each read and write of tour progress to the StorageService functions of the given
 * audience. Owner takes the first branch and any other value the companion one, so a third
 * audience would need its own branch in each method.
 */
#include "app/tour/walkthrough_progress.h"

#include "app/core/storage_service.h"

namespace kestrel {

bool WalkthroughProgress::isEnabled(WalkthroughAudience audience)
{
    return audience == WalkthroughAudience::Owner ? StorageService::isOwnerWalkthroughEnabled()
                                                  : StorageService::isCompanionWalkthroughEnabled();
}

bool WalkthroughProgress::isCompleted(WalkthroughAudience audience)
{
    return audience == WalkthroughAudience::Owner ? StorageService::isOwnerWalkthroughCompleted()
                                                  : StorageService::isCompanionWalkthroughCompleted();
}

// Returned as stored, with no range check; the controller clamps it to its step list.
int WalkthroughProgress::stepIndex(WalkthroughAudience audience)
{
    return audience == WalkthroughAudience::Owner ? StorageService::getOwnerWalkthroughStepIndex()
                                                  : StorageService::getCompanionWalkthroughStepIndex();
}

// Completion and index go out in one call. The task ends once the storage call has, and an
// exception from it reaches the awaiting caller.
QCoro::Task<> WalkthroughProgress::save(WalkthroughAudience audience, bool completed, int stepIndex)
{
    if (audience == WalkthroughAudience::Owner)
        co_await StorageService::setOwnerWalkthroughProgress(completed, stepIndex);
    else
        co_await StorageService::setCompanionWalkthroughProgress(completed, stepIndex);
}

} // namespace kestrel
