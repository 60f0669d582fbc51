// The render kernel's build identity.
#pragma once

namespace kycore {

// The kernel's version, "major.minor.patch", fixed at build time.
const char* version();

}  // namespace kycore
