/*
 * Reports the version string of kycore as this library's own.
 */
#include "kyobjects/KyVersion.h"

#include "kycore/Version.h"

extern "C" const char* KyObjectsVersion()
{
    return kycore::version();
}
