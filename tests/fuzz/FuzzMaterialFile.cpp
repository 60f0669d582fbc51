// libFuzzer harness of the material-file reader: any input must be refused cleanly or read
// into a material that writes and reads back to the same file; the target material must stay
// untouched on refusal.
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyMaterialFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CKyMaterial target;
    target.SetName(u"untouched", 1);
    target.CreateNode(CKyMaterial::kTile, 0);
    const std::string before = CKyMaterialFile::ToXml(target);

    // No folder: linked pictures are only looked for where the input says.
    const auto result = CKyMaterialFile::ReadMemory(data, size, u"", target);
    if (result != CKyMaterialFile::kOk) {
        if (CKyMaterialFile::ToXml(target) != before)
            std::abort(); // a refused file changed the material
        return 0;
    }
    // What was read must survive a round trip unchanged.
    const std::string written = CKyMaterialFile::ToXml(target);
    CKyMaterial again;
    if (CKyMaterialFile::ReadMemory(written.data(), written.size(), u"", again) != CKyMaterialFile::kOk)
        std::abort();
    if (CKyMaterialFile::ToXml(again) != written)
        std::abort();
    // Walk the whole tree through the public cursor.
    for (int depth = 0; depth <= CKyMaterial::kMaxDepth; ++depth)
        for (int path = 0; path < (1 << depth) && path < 64; ++path)
            if (again.SetMaterialTreePtr(depth, path))
                (void)again.IsLeaf();
    return 0;
}
