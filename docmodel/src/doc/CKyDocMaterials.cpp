// The document's materials and background pictures.
#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyImageMap.h"
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyMaterialImage.h"
#include "kyobjects/CKyToolkit.h"

namespace {

// Loads the maps of the leaf at the material's cursor; returns the number of failures.
int loadLeafMaps(CKyMaterial& material, const CKyToolkit& toolkit)
{
    int failures = 0;
    // A position is skipped when GetImage yields nothing or when its picture already has a width,
    // so a second run loads just the maps that are still unloaded.
    for (int pos = 0; pos < CKyMaterial::kMaxMaps; ++pos) {
        CKyMaterialImage image;
        if (!material.GetImage(image, pos) || image.Width() > 0)
            continue;
        int result = 0;
        const auto& bytes = image.EmbeddedBytes();
        if (bytes && !bytes->empty())
            result = image.LoadFromMemory(bytes->data(), bytes->size(), image.FileName());
        // The embedded bytes come first; the file on disk is searched for only when they are
        // absent or did not load.
        if (result != CKyImageMap::kLoaded && image.FileName()[0] != 0) {
            const auto path = toolkit.FindPath(image.FileName());
            if (!path.empty())
                result = image.Load(ky::fromPath(path).c_str());
        }
        if (result == CKyImageMap::kLoaded)
            material.SetImage(pos, &image);
        else
            ++failures;
    }
    return failures;
}

// Walks the material's binary tree and returns the failures of its leaves. Bit number depth of
// path picks the child: the first child keeps path, the second sets the bit. From depth 0, path 0
// the children are (1, 0) and (1, 1), and those of (1, 1) are (2, 1) and (2, 3).
int loadTree(CKyMaterial& material, int depth, int path, const CKyToolkit& toolkit)
{
    // A node that cannot be selected counts as no failure. The call also moves the material's
    // cursor, on which IsLeaf and loadLeafMaps depend.
    if (depth > CKyMaterial::kMaxDepth || !material.SetMaterialTreePtr(depth, path))
        return 0;
    if (material.IsLeaf())
        return loadLeafMaps(material, toolkit);
    return loadTree(material, depth + 1, path, toolkit) + loadTree(material, depth + 1, path | (1 << depth), toolkit);
}

}  // namespace

int CKyDoc::NewMaterial(const CKyMaterial& material)
{
    m_Materials.push_back(std::make_unique<CKyMaterial>(material));
    return NumMaterials() - 1;
}

bool CKyDoc::SetMaterial(int index, const CKyMaterial& material)
{
    // The assignment below goes into the existing object, so a pointer obtained from Material
    // stays valid and shows the new values.
    if (index < 0 || index >= NumMaterials())
        return false;
    *m_Materials[static_cast<std::size_t>(index)] = material;
    return true;
}

const CKyMaterial* CKyDoc::Material(int index) const
{
    return index >= 0 && index < NumMaterials() ? m_Materials[static_cast<std::size_t>(index)].get() : nullptr;
}

void CKyDoc::RemoveAllMaterials()
{
    // Pointers obtained from Material dangle after this, and new indices start at 0 again.
    m_Materials.clear();
}

int CKyDoc::LoadAllMaterials()
{
    const CKyToolkit toolkit;
    int failures = 0;
    for (auto& material : m_Materials) {
        int depth = 0, path = 0;
        // loadTree leaves the cursor at the last node it reached, so the caller's position is kept
        // here and put back afterwards.
        material->GetMaterialTreePtr(depth, path);
        failures += loadTree(*material, 0, 0, toolkit);
        material->SetMaterialTreePtr(depth, path);
    }
    for (int target = 0; target < 4; ++target) {
        const auto& map = m_BgImageMaps[target];
        const std::u16string& file = m_L.m_Backgrounds[static_cast<std::size_t>(target)].m_ImageFile;
        if ((map && map->Width() > 0) || file.empty())
            continue;
        // The load works on a copy that replaces the old map only on success, so a failure leaves
        // the background's map as it was.
        auto loaded = std::make_shared<CKyImageMap>(map ? *map : CKyImageMap());
        const auto path = toolkit.FindPath(file);
        if (!path.empty() && loaded->Load(ky::fromPath(path).c_str()) == CKyImageMap::kLoaded)
            m_BgImageMaps[target] = std::move(loaded);
        else
            ++failures;
    }
    return failures;
}

void CKyDoc::SetBackgroundImage(const CKyImageMap& image, int target)
{
    KyBackground* bg = background(target);
    if (!bg)
        return;
    bg->m_ImageFile = image.FileName();
    m_BgImageMaps[target] = std::make_shared<CKyImageMap>(image);
}

const CKyImageMap* CKyDoc::BackgroundImageMap(int target) const
{
    return target >= 0 && target < 4 ? m_BgImageMaps[target].get() : nullptr;
}
