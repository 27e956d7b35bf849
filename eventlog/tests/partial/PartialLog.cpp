// A stand-in log library with only two of the entry points, for the binding's tests.
#define PARTIAL_EXPORT extern "C" __attribute__((visibility("default")))

PARTIAL_EXPORT int LOG_Open(const char16_t*) { return 1; }
PARTIAL_EXPORT int LOG_GetCount() { return 7; }
