// Writes a whole file so that a reader never sees a half-written one: the bytes go to a
// temporary file beside the target, which is then renamed over it. Any thread.
#pragma once

#include <filesystem>
#include <string_view>

namespace ky {

// False when anything failed; the previous file (if any) is then untouched and no temporary
// file is left behind.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace ky
