/*
 * Answers the host services that need more than a logged call and a scripted return value. Each of
 * them records the call first and then works from the public fields the test filled in: it scales
 * a length, pushes entries into the window's input object, or fills the caller's buffer through
 * copyText. Objects handed over by a window are kept here, so their lifetime ends with the
 * recording host.
 */
#include "support/RecordingHost.h"

#include "host/FormPtr.h"

#include <kyobjects/CKyMaterial.h>

#include <algorithm>

namespace zem::test {

void copyText(ZChar* out, int size, const std::u16string& text) {
    if (!out || size <= 0) return;
    // One place is kept for the terminator: with size 4, "Wood" gives n = 3 and is stored as "Woo"
    // plus the zero.
    const int n = std::min<int>(size - 1, static_cast<int>(text.size()));
    std::copy_n(text.data(), n, out);
    out[n] = 0;
}

RecordingHost::RecordingHost() : doc(std::make_unique<CKyDoc>()) {}

RecordingHost::~RecordingHost() = default;

void RecordingHost::RegisterForm(int kind, CGenericFormPtr* pForm, CKyView* pView) {
    log.record({"RegisterForm", describe(kind), describe(pForm), describe(pView)});
    // Takes ownership, so the same holder must not be registered twice or it would be deleted
    // twice.
    if (pForm) registeredForms.emplace_back(pForm);
}

int RecordingHost::AddMaterial(CKyDoc* pDoc, const CKyMaterial* pMat) {
    log.record({"AddMaterial", describe(pDoc), describe(pMat)});
    const int answer = log.answer("AddMaterial");
    // With a zero answer the material stays with the caller, so keeping it here as well would free
    // it twice.
    if (answer && pMat) acceptedMaterials.emplace_back(pMat);
    return answer;
}

float RecordingHost::MetersToDrawingUnits(CKyDoc* pDoc, float meters) {
    log.record({"MetersToDrawingUnits", describe(pDoc), describe(meters)});
    // With unitsPerMeter at 1000, 2.5 meters become 2500 units.
    return meters * unitsPerMeter;
}

float RecordingHost::DrawingUnitsToMeters(CKyDoc* pDoc, float units) {
    log.record({"DrawingUnitsToMeters", describe(pDoc), describe(units)});
    return units / unitsPerMeter;
}

void RecordingHost::ListMaterials(CKyDoc* pDoc, CCPInput* pInput) {
    log.record({"ListMaterials", describe(pDoc), describe(pInput)});
    if (!pInput) return;
    for (const Material& m : materials) pInput->Material(m.name.c_str(), m.material, m.selected);
}

void RecordingHost::ListLayers(CKyDoc* pDoc, CCPInput* pInput) {
    log.record({"ListLayers", describe(pDoc), describe(pInput)});
    if (!pInput) return;
    for (const auto& [layer, material] : layers) pInput->Layer(layer.c_str(), material.c_str());
}

int RecordingHost::MakeUniqueMaterialName(CKyDoc* pDoc, ZChar* pName, int size) {
    log.record({"MakeUniqueMaterialName", describe(pDoc), describe(pName), describe(size)});
    // Appends " (n)" with the first n whose name is not used by a scripted material.
    std::u16string base = pName ? std::u16string(pName) : std::u16string();
    auto used = [this](const std::u16string& name) {
        return std::any_of(materials.begin(), materials.end(),
                           [&](const Material& m) { return m.name == name; });
    };
    std::u16string candidate = base;
    // Numbering starts at 2: with "Oak" and "Oak (2)" in materials, asking for "Oak" gives "Oak
    // (3)". An unused name comes back unchanged.
    for (int n = 2; used(candidate); ++n)
        candidate = base + u" (" + toUtf16(std::to_string(n)) + u")";
    copyText(pName, size, candidate);
    // The return value comes from the script and does not tell whether the name was changed.
    return log.answer("MakeUniqueMaterialName");
}

void RecordingHost::MaterialFileName(CKyDoc* pDoc, const ZChar* pMaterial, ZChar* pOut) {
    log.record({"MaterialFileName", describe(pDoc), describe(pMaterial)});
    // pOut must have room for kPathChars characters, as no size is passed in.
    copyText(pOut, zem::kPathChars, materialFileName);
}

void RecordingHost::GetViewportSize(int& width, int& height) {
    log.record({"GetViewportSize"});
    width = viewportWidth;
    height = viewportHeight;
}

int RecordingHost::GetFarmFolder(ZChar* pBuffer) {
    log.record({"GetFarmFolder", describe(static_cast<const void*>(pBuffer))});
    // Returns before the buffer is touched, so on 0 the caller must not read it.
    if (farmFolder.empty()) return 0;
    copyText(pBuffer, zem::kFarmChars, farmFolder);
    return 1;
}

}  // namespace zem::test
