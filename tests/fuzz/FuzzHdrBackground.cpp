// libFuzzer harness of the HDR and EXR background reader: any file is read into a map within
// the size limits or refused with a message, and a refusal leaves the map empty.
#include "kycore/EnvironmentMap.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("zem-fuzz-background-" + std::to_string(::getpid()) + ".hdr");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!out)
            return 0;
    }
    kycore::EnvironmentMap map;
    std::string error;
    if (!map.load(file, error, 256)) {
        if (error.empty() || map.width() != 0)
            std::abort();
        return 0;
    }
    if (map.width() < 1 || map.height() < 1 || map.width() > 256)
        std::abort();
    return 0;
}
