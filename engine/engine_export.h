#pragma once

// Symbols the host and the app module take from the engine library. On Windows a DLL exports only what
// is marked; elsewhere everything is visible already.
#if defined(_WIN32)
#if defined(KESTREL_ENGINE_BUILD)
#define KESTREL_ENGINE_EXPORT __declspec(dllexport)
#else
#define KESTREL_ENGINE_EXPORT __declspec(dllimport)
#endif
#else
#define KESTREL_ENGINE_EXPORT __attribute__((visibility("default")))
#endif
