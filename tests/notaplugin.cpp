// A module that loads like a plug-in but has no REALPluginMain, for the
// reference host's error cases.
#if defined(_WIN32)
#define NOTAPLUGIN_EXPORT __declspec(dllexport)
#else
#define NOTAPLUGIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" NOTAPLUGIN_EXPORT int NotAPlugin(int x) { return x + 1; }
