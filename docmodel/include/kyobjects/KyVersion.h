// The document model's build identity, exported so callers can check the library they loaded.
#pragma once

#if defined(__GNUC__)
#define KY_EXPORT __attribute__((visibility("default")))
#else
#define KY_EXPORT
#endif

extern "C" {
// "major.minor.patch" of the loaded KyObjects library.
KY_EXPORT const char* KyObjectsVersion();
}
