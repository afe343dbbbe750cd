#pragma once

#include <string>
#include <vector>

namespace kestrel::engine {
class Engine;
}

// The one symbol the engine looks up in the app module. It builds the app's root view inside the
// engine and returns false when the app cannot start.
#define KESTREL_APP_ENTRY_SYMBOL "kestrel_app_main"

using KestrelAppEntry = bool (*)(kestrel::engine::Engine &engine, const std::vector<std::string> &arguments);

// The visibility attribute marks no export in a Windows DLL: there the entry point is exported by name.
#if defined(_WIN32)
#define KESTREL_APP_EXPORT extern "C" __declspec(dllexport)
#else
#define KESTREL_APP_EXPORT extern "C" __attribute__((visibility("default")))
#endif
