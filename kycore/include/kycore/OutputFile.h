// Writing files safely: every writer of the libraries writes a temporary file beside its
// target and renames it into place. The temporary files bear one naming,
// ".<target>.zemtmp-<machine>-<process>-XXXXXX", so that those a killed process left behind are
// recognised and swept at the next start, and a failed write is described by its cause (a full
// disk named as such). Any thread; no state.
#pragma once

#include "kycore/Result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace kycore {

// Creates an empty temporary file (mode 0600) beside target and returns its open descriptor
// (close-on-exec), or -1 when the folder cannot take one; temp receives its name.
int createTempBeside(const std::filesystem::path& target, std::filesystem::path& temp);

// Gives a finished temporary file the permissions of the target it will replace, or those of a
// new file (0666 less the umask) when there is none yet; temporary files start private (0600).
void adoptTargetPermissions(const std::filesystem::path& temp, const std::filesystem::path& target);

// Whether a file name is one of our temporary files.
bool isTempName(const std::string& fileName);

// Removes our temporary files in folder (not below it) that are stale: left by a process of
// this machine that no longer runs, or older than a day (a process of another machine sharing
// the folder). Symbolic links and anything else are left alone. Returns how many were removed.
int sweepStaleTemps(const std::filesystem::path& folder);

// Writes bytes to a temporary file beside target, flushes it to the disk and renames it over
// target (keeping target's permissions). On failure the temporary file is removed, target is
// untouched and the result says why.
Result writeFileReplacing(const std::filesystem::path& target, const void* data, std::size_t length);

// A sentence for a failed write of target: errorNumber is the errno of the failure (0 when not
// known). A full disk or quota is named as such, whatever the error number says.
std::string describeWriteError(const std::filesystem::path& target, int errorNumber);

}  // namespace kycore
