/*
 * Returns the version string that KYCORE_VERSION_STRING holds at compile time.
 */
#include "kycore/Version.h"

namespace kycore {

const char* version()
{
    return KYCORE_VERSION_STRING;
}

}  // namespace kycore
