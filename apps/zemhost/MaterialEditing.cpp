/*
 * Picks one of eight template editors by the material's m_EditorTemplate and reduces the editor's
 * integer result to confirmed or not. One reserved result, which unlisted templates also produce,
 * sends the same material on to the advanced editor.
 */
#include "MaterialEditing.h"

#include "materials/editors/MaterialEditorExports.h"

#include <kyobjects/CKyMaterial.h>

namespace material_editing {

namespace {

// Shares the number range of the editors' return values: 1 means confirmed, this value means go on
// to the advanced editor, and everything else counts as not confirmed.
constexpr int kAdvancedHandOver = 999;

int runTemplateEditor(CKyMaterial* m, float toMeters) {
    switch (m->m_EditorTemplate) {
    case CKyMaterial::kMetal: return gEditMetalMaterial(m, toMeters);
    case CKyMaterial::kGlass: return gEditGlassMaterial(m, toMeters);
    case CKyMaterial::kTextured: return gEditTexturedMaterial(m, toMeters);
    case CKyMaterial::kClearFinish: return gEditClearMaterial(m, toMeters);
    case CKyMaterial::kSolidColor: return gEditSolidColorMaterial(m, toMeters);
    case CKyMaterial::kPlastic: return gEditPlasticMaterial(m, toMeters);
    case CKyMaterial::kGlossy: return gEditGlossyMaterial(m, toMeters);
    case CKyMaterial::kTextureSet: return gEditTextureSetMaterial(m, toMeters);
    default: return kAdvancedHandOver;
    }
}

}  // namespace

bool edit(CKyMaterial*& material, float metersPerUnit) {
    if (!material) return false;
    const int result = runTemplateEditor(material, metersPerUnit);
    if (result != kAdvancedHandOver) return result == 1;
    material->m_EditorTemplate = CKyMaterial::kAdvanced;
    return gLaunchMaterialEditor(material, metersPerUnit) == 1;
}

}  // namespace material_editing
