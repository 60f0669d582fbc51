// libFuzzer harness of the native image reader: any file is read completely or refused with a
// reason, and a refusal leaves the film and its settings untouched.
#include "kycore/FilmFiles.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("zem-fuzz-native-" + std::to_string(::getpid()) + ".ZemImage");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!out)
            return 0;
    }
    auto before = std::make_shared<kycore::Film>(1, 1, 1);
    std::shared_ptr<kycore::Film> film = before;
    kycore::NativeImageInfo info;
    info.adaptationLuminance = 42.0f;
    const kycore::Result r = kycore::readNativeFile(file, film, info);
    if (!r.ok) {
        if (film != before || info.adaptationLuminance != 42.0f)
            std::abort();
        return 0;
    }
    if (!film || film == before || film->width() < 1 || film->height() < 1)
        std::abort();
    for (float v : film->data())
        if (!std::isfinite(v))
            std::abort();
    return 0;
}
