#pragma once

#include "app/tour/walkthrough_step.h"

#include <QCoroTask>

namespace kestrel {

// The stored progress of one audience's tour (enabled, completed, step index), kept by StorageService.
class WalkthroughProgress {
public:
    static bool isEnabled(WalkthroughAudience audience);
    static bool isCompleted(WalkthroughAudience audience);
    static int stepIndex(WalkthroughAudience audience);
    static QCoro::Task<> save(WalkthroughAudience audience, bool completed, int stepIndex);
};

} // namespace kestrel
