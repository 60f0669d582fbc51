// libFuzzer harness of the legacy material and plant library reader. Each input is read twice:
// as it is, and with its checksum appended (so that the records behind it are reached). Any
// file is read whole or refused, and a refusal keeps the library read before; a material
// library is then converted into material files as the toolkit does.
#include "kyobjects/CKyLegacyLib.h"
#include "kyobjects/CKyToolkit.h"
#include "kyobjects/KyText.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Visits every node through the cursor, as the library browsers do; returns the count.
std::size_t walk(CKyLegacyLib& lib, std::size_t depth)
{
    if (depth > lib.NodeCount())
        std::abort(); // parents are earlier folders, so the tree cannot be deeper than its records
    std::size_t seen = 0;
    const int here = lib.This();
    if (lib.Leaf()) {
        do {
            ++seen;
            if (!lib.IsEntry())
                std::abort();
            (void)lib.Key();
            (void)lib.Data().size();
        } while (lib.Next());
    }
    lib.SetThis(here);
    if (lib.Child()) {
        do {
            ++seen;
            if (lib.IsEntry() || !lib.Data().empty())
                std::abort();
            const int folder = lib.This();
            seen += walk(lib, depth + 1);
            lib.SetThis(folder);
        } while (lib.Next());
    }
    lib.SetThis(here);
    return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> sealed(data, data + size);
    std::uint32_t h = 2166136261u;
    for (std::uint8_t b : sealed)
        h = (h ^ b) * 16777619u;
    for (int i = 0; i < 4; ++i)
        sealed.push_back(std::uint8_t(h >> (8 * i)));

    std::vector<CKyLegacyLib::Node> nodes;
    CKyLegacyLib::AddEntry(nodes, 0, u"kept", {1, 2, 3});
    const std::vector<std::uint8_t> before = CKyLegacyLib::Serialize(CKyLegacyLib::kPlantLibrary, nodes);
    using Bytes = std::vector<std::uint8_t>;
    for (const Bytes* input : {static_cast<const Bytes*>(&sealed), static_cast<const Bytes*>(nullptr)}) {
        CKyLegacyLib lib;
        if (lib.OpenMemory(before.data(), before.size()) != CKyLegacyLib::kOk)
            std::abort();
        const std::uint8_t* bytes = input ? input->data() : data;
        const std::size_t length = input ? input->size() : size;
        if (lib.OpenMemory(bytes, length) != CKyLegacyLib::kOk) {
            if (lib.LibraryKind() != CKyLegacyLib::kPlantLibrary || lib.NodeCount() != 2)
                std::abort();
            continue;
        }
        if (walk(lib, 0) + 1 > lib.NodeCount())
            std::abort();
        if (lib.LibraryKind() != CKyLegacyLib::kMaterialLibrary)
            continue;
        // Convert it as the toolkit does, two levels down a private folder emptied each time:
        // nothing may be written beside the library's folder (a key such as "../../x").
        static const std::filesystem::path root =
            std::filesystem::temp_directory_path() / ("zem-fuzz-legacy-" + std::to_string(::getpid()));
        const std::filesystem::path folder = root / "inside";
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        std::filesystem::create_directories(folder, ec);
        const std::filesystem::path file = folder / "lib.mlib";
        {
            std::ofstream out(file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes), std::streamsize(length));
        }
        CKyToolkit toolkit;
        if (toolkit.ConvertOldMaterialLib(ky::fromPath(file).c_str(), 1, 1, nullptr) < 0)
            std::abort(); // the reader took it a moment ago
        for (const auto& e : std::filesystem::directory_iterator(root, ec))
            if (e.path().filename() != "inside")
                std::abort();
    }
    return 0;
}
