// Reading files that come from outside (models, pictures, photometric files, drawings, farm
// jobs, libraries, settings): one way in for every reader, so that a path naming a pipe, a
// device or a folder is refused at once instead of blocking or feeding a reader forever, and
// so that no file is read beyond the limit its reader can hold. Any thread; no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kycore {

enum class InputStatus { Ok, Missing, NotRegular, CannotRead, TooLarge };

// Reads a whole regular file of at most maxBytes bytes. The file is opened without blocking
// and checked on the open descriptor (not by name, so a swap between check and read cannot
// slip a pipe in). On anything but Ok, out is unchanged.
InputStatus readInputFile(const std::filesystem::path& path, std::size_t maxBytes, std::vector<std::uint8_t>& out);
InputStatus readInputFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& out);

// Opens a regular file for reading and returns its descriptor (close-on-exec, blocking reads),
// or -1 with status set. For readers that hand a descriptor on (for example to a decoder).
int openInputFile(const std::filesystem::path& path, InputStatus& status);

// A sentence naming the fault, for example "'a.ies' is not a regular file".
std::string describeInput(InputStatus status, const std::filesystem::path& path);

}  // namespace kycore
