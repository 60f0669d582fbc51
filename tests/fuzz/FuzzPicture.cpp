// libFuzzer harness of the picture decoders behind textures, decals and embedded pictures: any
// input is decoded within the size limits or refused, never thrown out or allocated beyond
// them, and a refusal leaves the map as it was.
#include "kyobjects/CKyImageMap.h"
#include "kyobjects/CKyImagePixels.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CKyImageMap map;
    // Without a signature the name decides: Targa files have none.
    const int result = map.LoadFromMemory(data, size, u"picture.tga");
    if (result != CKyImageMap::kLoaded) {
        if (result > 0 || map.Pixels() != nullptr || map.FileName()[0] != 0)
            std::abort();
        return 0;
    }
    const auto pixels = map.Pixels();
    if (!pixels || pixels->Width() < 1 || pixels->Height() < 1 || pixels->Width() > CKyImagePixels::kMaxSide
        || pixels->Height() > CKyImagePixels::kMaxSide)
        std::abort();
    float rgba[4];
    pixels->Sample(pixels->Width() - 1, pixels->Height() - 1, rgba);
    return 0;
}
