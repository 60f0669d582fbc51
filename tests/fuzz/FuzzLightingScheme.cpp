// Fuzzes the lighting-scheme reader: any input either reads completely or leaves the document
// exactly as it was.
#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyXmlReader.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CKyDoc doc;
    doc.SetSkyIntensity(7.5f);
    doc.Sun()->SetLatitude(12.5f);
    const KyLightingSettings before = doc.LightingSettings();
    const CKySun sunBefore = *doc.Sun();
    CKyXmlReader reader;
    if (!reader.InitFromText(std::string_view(reinterpret_cast<const char*>(data), size)))
        return 0;
    if (doc.ReadLightingScheme(reader) == 0 && !(doc.LightingSettings() == before && *doc.Sun() == sunBefore))
        std::abort();
    return 0;
}
