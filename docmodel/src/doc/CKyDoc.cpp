/*
 * Implements the document as the owner of meshes, their placed instances, layers, lights and
 * lighting settings. Geometry is built by creating a mesh, placing it through instances and then
 * calling Prep, which derives the face counts and extents that Extents later reports. Lighting and
 * background accessors read and write one settings value directly. Indexes outside their range are
 * harmless throughout: getters return a neutral value or null, and setters do nothing or return
 * false.
 */
#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyImageMap.h"
#include "kyobjects/CKyMaterial.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Gives getters that return a reference something lasting to refer to when the index is out of
// range.
const std::u16string kEmpty;

bool finite3(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Applies a column-major affine matrix: m[12], m[13] and m[14] are the translation, and the bottom
// row is not used. out must not overlap p, since p is still read after out[0] is written.
void transformPoint(const float m[16], const float p[3], float out[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
}

}  // namespace

CKyDoc::CKyDoc()
{
    // Layer 0 is present from the start, so the first new name added gets index 1.
    m_Layers.push_back(u"0");
    // A new document starts in its stored preset, so code and values agree.
    SetLightingFromPreset(m_LightingPreset);
}

CKyDoc::~CKyDoc() = default;


// A path that does not fit is refused and the old one stays, since a shortened path would name
// another file.
bool CKyDoc::SetAutoSavePath(std::u16string_view path)
{
    return ky::copyText(path, m_AutoSavePath, kKyNameChars);
}

// Unlike the path, a long name is stored cut to 255 characters; false then means shortened, not
// rejected.
bool CKyDoc::SetLightingPresetName(std::u16string_view name)
{
    return ky::copyTextCut(name, m_LightingPresetName, kKyNameChars);
}

// Reports the result of the last Prep. Both arrays are written even when false is returned, and
// then hold zeros once Prep or RemoveAllGeometry has reset them.
bool CKyDoc::Extents(float min[3], float max[3]) const
{
    for (int i = 0; i < 3; ++i) {
        min[i] = m_ExtentsMin[i];
        max[i] = m_ExtentsMax[i];
    }
    return m_bHasExtents;
}

// Instances point at meshes without owning them, so both lists must be emptied together. Mesh
// pointers handed out earlier are invalid afterwards. Lights, layers and lighting settings are
// kept.
void CKyDoc::RemoveAllGeometry()
{
    m_Instances.clear();
    m_Meshes.clear();
    m_NumFaces = 0;
    m_NumApparentFaces = 0;
    m_bHasExtents = false;
    std::fill(m_ExtentsMin, m_ExtentsMin + 3, 0.0f);
    std::fill(m_ExtentsMax, m_ExtentsMax + 3, 0.0f);
}

CKyMesh* CKyDoc::NewMesh()
{
    // Each mesh has its own allocation, so the returned pointer survives growth of the list. The
    // document keeps ownership.
    m_Meshes.push_back(std::make_unique<CKyMesh>());
    return m_Meshes.back().get();
}

bool CKyDoc::NewInstance(const CKyMesh* pMesh, const float transform[16])
{
    if (!pMesh || !transform)
        return false;
    // Only a mesh of this document is accepted, because the instance stores the bare pointer and
    // relies on the document to keep the mesh alive. The search is linear in the number of meshes.
    const bool ours = std::any_of(m_Meshes.begin(), m_Meshes.end(), [&](const auto& m) { return m.get() == pMesh; });
    if (!ours)
        return false;
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(transform[i]))
            return false;
    KyMeshInstance inst;
    inst.m_pMesh = pMesh;
    std::copy(transform, transform + 16, inst.m_Transform);
    m_Instances.push_back(inst);
    return true;
}

const CKyMesh* CKyDoc::Mesh(int i) const
{
    return i >= 0 && i < NumMeshes() ? m_Meshes[static_cast<std::size_t>(i)].get() : nullptr;
}

// Returns the index of an existing layer with exactly this name, or appends a new one, so repeated
// calls with one name give the same index.
int CKyDoc::AddLayer(std::u16string_view name)
{
    for (std::size_t i = 0; i < m_Layers.size(); ++i)
        if (m_Layers[i] == name)
            return static_cast<int>(i);
    m_Layers.emplace_back(name);
    return static_cast<int>(m_Layers.size() - 1);
}

const std::u16string& CKyDoc::LayerName(int i) const
{
    return i >= 0 && i < NumLayers() ? m_Layers[static_cast<std::size_t>(i)] : kEmpty;
}

// Closes open meshes and recomputes the face counts and extents from scratch, returning how many
// meshes have faces. A prototype counts only through its instances: with 100 faces and 3 instances
// it adds 100 to the faces and 300 to the apparent faces. An ordinary mesh placed 3 times would
// add 400 apparent faces, its own place included. Call it again after changing geometry, as
// nothing here updates the totals in between.
int CKyDoc::Prep()
{
    int usable = 0;
    std::int64_t faces = 0;
    std::int64_t apparent = 0;
    // The box starts inside out, so the first point grown sets both ends.
    float lo[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                   std::numeric_limits<float>::max()};
    float hi[3] = {-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                   -std::numeric_limits<float>::max()};
    bool any = false;
    auto grow = [&](const float p[3]) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
        any = true;
    };
    for (auto& mesh : m_Meshes) {
        if (mesh->IsOpen())
            mesh->End();
        if (mesh->NumFaces() == 0)
            continue;
        ++usable;
        faces += mesh->NumFaces();
        if (!mesh->IsPrototype()) {
            apparent += mesh->NumFaces();
            float mn[3], mx[3];
            if (mesh->Bounds(mn, mx)) {
                grow(mn);
                grow(mx);
            }
        }
    }
    for (const auto& inst : m_Instances) {
        const CKyMesh* mesh = inst.m_pMesh;
        if (mesh->NumFaces() == 0)
            continue;
        apparent += mesh->NumFaces();
        float mn[3], mx[3];
        if (!mesh->Bounds(mn, mx))
            continue;
        // The bits of c pick min or max per axis, so c = 5 is max x, min y, max z. All eight
        // corners are needed because a rotation can make any of them the extreme. The resulting
        // box encloses the instance but may be larger than its exact bounds.
        for (int c = 0; c < 8; ++c) {
            const float corner[3] = {(c & 1) ? mx[0] : mn[0], (c & 2) ? mx[1] : mn[1], (c & 4) ? mx[2] : mn[2]};
            float p[3];
            transformPoint(inst.m_Transform, corner, p);
            // A corner that overflowed to infinity would otherwise stretch the extents without
            // limit.
            if (finite3(p))
                grow(p);
        }
    }
    // Sums run in 64 bits, because many instances can exceed an int; the stored counts stop at the
    // largest int instead of wrapping.
    const auto clampInt = [](std::int64_t v) {
        return static_cast<int>(std::min<std::int64_t>(v, std::numeric_limits<int>::max()));
    };
    m_NumFaces = clampInt(faces);
    m_NumApparentFaces = clampInt(apparent);
    m_bHasExtents = any;
    for (int k = 0; k < 3; ++k) {
        // Without any point the inverted start values must not escape, so the extents become zero.
        m_ExtentsMin[k] = any ? lo[k] : 0.0f;
        m_ExtentsMax[k] = any ? hi[k] : 0.0f;
    }
    return usable;
}

int CKyDoc::AddLight(const CKyLight& light)
{
    m_Lights.push_back(light);
    return static_cast<int>(m_Lights.size() - 1);
}

const CKyLight* CKyDoc::Light(int i) const
{
    // The pointer refers into the light list, so adding a light can invalidate it.
    return i >= 0 && i < NumLights() ? &m_Lights[static_cast<std::size_t>(i)] : nullptr;
}

bool CKyDoc::SetLight(int i, const CKyLight& light)
{
    if (i < 0 || i >= NumLights())
        return false;
    m_Lights[static_cast<std::size_t>(i)] = light;
    return true;
}

const std::u16string& CKyDoc::ChannelName(int i) const
{
    // Nine names exist: 0 to 7 for the channels and 8 for the background.
    return i >= 0 && i < 9 ? m_L.m_ChannelNames[static_cast<std::size_t>(i)] : kEmpty;
}

void CKyDoc::SetChannelName(int i, std::u16string_view name)
{
    if (i >= 0 && i < 9)
        m_L.m_ChannelNames[static_cast<std::size_t>(i)] = std::u16string(name);
}

void CKyDoc::FogColor(float out[3]) const
{
    std::copy(m_L.m_FogColor, m_L.m_FogColor + 3, out);
}

void CKyDoc::SetFogColor(const float rgb[3])
{
    std::copy(rgb, rgb + 3, m_L.m_FogColor);
}

void CKyDoc::SetFogColor(float r, float g, float b)
{
    const float rgb[3] = {r, g, b};
    SetFogColor(rgb);
}

// The one range check for background targets, on which the accessors below rely; null means there
// is no such target.
KyBackground* CKyDoc::background(int target)
{
    return target >= 0 && target < 4 ? &m_L.m_Backgrounds[static_cast<std::size_t>(target)] : nullptr;
}

const KyBackground* CKyDoc::background(int target) const
{
    return target >= 0 && target < 4 ? &m_L.m_Backgrounds[static_cast<std::size_t>(target)] : nullptr;
}

// These macros generate plain field accessors. An invalid target gives the fallback on reading and
// is ignored on writing, and values are stored without a range check.
#define KY_BG_GET(Type, Name, field, fallback)                 \
    Type CKyDoc::Name(int target) const                        \
    {                                                          \
        const KyBackground* bg = background(target);           \
        return bg ? bg->field : fallback;                      \
    }
#define KY_BG_SET(Type, Name, field)                           \
    void CKyDoc::Name(Type value, int target)                  \
    {                                                          \
        if (KyBackground* bg = background(target))             \
            bg->field = value;                                 \
    }

KY_BG_GET(int, GetBackgroundType, m_Type, 0)
KY_BG_SET(int, SetBackgroundType, m_Type)
KY_BG_GET(int, GetUseBackgroundImage, m_UseImage, 0)
KY_BG_SET(int, SetUseBackgroundImage, m_UseImage)
KY_BG_GET(float, GetBgMultiplier, m_Multiplier, 0.0f)
KY_BG_SET(float, SetBgMultiplier, m_Multiplier)
KY_BG_GET(int, GetBackgroundColorType, m_ColorType, 0)
KY_BG_SET(int, SetBackgroundColorType, m_ColorType)
KY_BG_GET(int, GetBackgroundProjection, m_Projection, 0)
KY_BG_SET(int, SetBackgroundProjection, m_Projection)
KY_BG_GET(float, GetBgImageRotation, m_ImageRotation, 0.0f)
KY_BG_SET(float, SetBgImageRotation, m_ImageRotation)
KY_BG_GET(float, GetBgWidthAngle, m_WidthAngle, 0.0f)
KY_BG_SET(float, SetBgWidthAngle, m_WidthAngle)
KY_BG_GET(float, GetBgImageXScale, m_XScale, 0.0f)
KY_BG_SET(float, SetBgImageXScale, m_XScale)
KY_BG_GET(float, GetBgImageYScale, m_YScale, 0.0f)
KY_BG_SET(float, SetBgImageYScale, m_YScale)
KY_BG_GET(float, GetBgImageXOffset, m_XOffset, 0.0f)
KY_BG_SET(float, SetBgImageXOffset, m_XOffset)
KY_BG_GET(float, GetBgImageYOffset, m_YOffset, 0.0f)
KY_BG_SET(float, SetBgImageYOffset, m_YOffset)
KY_BG_GET(float, GetBgHdrRotation, m_HdrRotation, 0.0f)
KY_BG_SET(float, SetBgHdrRotation, m_HdrRotation)
KY_BG_GET(float, GetBgHdrBlur, m_HdrBlur, 0.0f)
KY_BG_SET(float, SetBgHdrBlur, m_HdrBlur)
KY_BG_GET(float, GetBgHdrSaturation, m_HdrSaturation, 0.0f)
KY_BG_SET(float, SetBgHdrSaturation, m_HdrSaturation)

#undef KY_BG_GET
#undef KY_BG_SET

void CKyDoc::GetBackgroundColor(float rgb[3], int index, int target) const
{
    const KyBackground* bg = background(target);
    // The output is set to black for a bad index or target, so the caller never reads
    // uninitialised values.
    if (!bg || index < 0 || index > 2) {
        rgb[0] = rgb[1] = rgb[2] = 0.0f;
        return;
    }
    std::copy(bg->m_Colors[index], bg->m_Colors[index] + 3, rgb);
}

void CKyDoc::SetBackgroundColor(const float rgb[3], int index, int target)
{
    KyBackground* bg = background(target);
    if (bg && index >= 0 && index <= 2)
        std::copy(rgb, rgb + 3, bg->m_Colors[index]);
}

float CKyDoc::GetGradientAngle(int index, int target) const
{
    const KyBackground* bg = background(target);
    return bg && index >= 0 && index <= 2 ? bg->m_GradientAngles[index] : 0.0f;
}

void CKyDoc::SetGradientAngle(float angle, int index, int target)
{
    KyBackground* bg = background(target);
    if (bg && index >= 0 && index <= 2)
        bg->m_GradientAngles[index] = angle;
}

const std::u16string& CKyDoc::GetBackgroundImage(int target) const
{
    const KyBackground* bg = background(target);
    return bg ? bg->m_ImageFile : kEmpty;
}

void CKyDoc::SetBackgroundImageFile(std::u16string_view file, int target)
{
    if (KyBackground* bg = background(target)) {
        // The image map held for this target belongs to the old file name, so it is dropped on a
        // change; setting the same name again keeps it.
        if (bg->m_ImageFile != file)
            m_BgImageMaps[target].reset();
        bg->m_ImageFile = std::u16string(file);
    }
}

float CKyDoc::GetBgImageAngle(int index, int target) const
{
    const KyBackground* bg = background(target);
    return bg && index >= 0 && index <= 1 ? bg->m_ImageAngles[index] : 0.0f;
}

// The index comes before the angle here, the reverse of SetGradientAngle. Index 0 is the bottom
// angle and 1 the top angle in the lighting scheme.
void CKyDoc::SetBgImageAngle(int index, float angle, int target)
{
    KyBackground* bg = background(target);
    if (bg && index >= 0 && index <= 1)
        bg->m_ImageAngles[index] = angle;
}

const std::u16string& CKyDoc::GetBgHdrFilename(int target) const
{
    const KyBackground* bg = background(target);
    return bg ? bg->m_HdrFile : kEmpty;
}

void CKyDoc::SetBgHdrFilename(std::u16string_view file, int target)
{
    if (KyBackground* bg = background(target))
        bg->m_HdrFile = std::u16string(file);
}
