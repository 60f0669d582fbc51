// libFuzzer harness of a render-farm job folder as a render machine reads it: the input is cut
// at lines "%%" into the job's task list, two tasks, its start marker and a slice file. Any
// folder is read completely or refused with a reason and no tasks.
#include "kyobjects/CKyFarmJob.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

void writeFile(const std::filesystem::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace fs = std::filesystem;
    static const fs::path folder = [] {
        const fs::path f = fs::temp_directory_path() / ("zem-fuzz-farm-" + std::to_string(::getpid())) / "ZemJob-fuzz";
        fs::create_directories(f);
        return f;
    }();
    static const char* const kNames[] = {"tasks.txt", "000000.ZemTask", "000001.ZemTask", "start.txt", "slices.txt"};
    std::error_code ec;
    for (const char* name : kNames)
        fs::remove(folder / name, ec);
    writeFile(folder / "model.ZemModel", "");
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (const char* name : kNames) {
        const std::size_t cut = rest.find("\n%%\n");
        writeFile(folder / name, rest.substr(0, cut));
        if (cut == std::string_view::npos)
            break;
        rest.remove_prefix(cut + 4);
    }
    CKyFarmJob job;
    if (job.Open(folder) == 0) {
        if (job.LastError().empty() || !job.Tasks().empty())
            std::abort();
    } else {
        for (const auto& task : job.Tasks())
            for (const auto& step : task.m_Steps)
                if (step.m_File.find('/') != std::string::npos || step.m_File == ".." || step.m_File == ".")
                    std::abort(); // a step may only name a file inside the job
    }
    (void)job.GetState(std::time_t(1767225600));
    int first = -1, count = -1;
    std::string error;
    if (CKyFarmJob::ReadSliceFile(folder / "slices.txt", first, count, error) == 0) {
        if (error.empty() || first != -1 || count != -1)
            std::abort();
    } else if (first < 0 || count < 1) {
        std::abort();
    }
    return 0;
}
