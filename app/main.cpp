#include "app/app.h"

#include "engine/app_entry.h"
#include "engine/engine.h"

// The app takes no arguments: the host hands them over, and they are ignored.
KESTREL_APP_EXPORT bool kestrel_app_main(kestrel::engine::Engine &engine, const std::vector<std::string> &)
{
    engine.setRootWidget(kestrel::createRootWidget());
    return true;
}
