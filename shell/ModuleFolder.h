// Where this library was loaded from: the folder that holds its language files and key file.
// Any thread; the answer is computed once.
#pragma once

#include <QString>

namespace zem {

// The absolute folder of the loaded windows library (found with dladdr), without a trailing
// separator. Empty only if the loader cannot say, which never happens for a loaded library.
QString moduleFolder();

}  // namespace zem
