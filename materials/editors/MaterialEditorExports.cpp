/*
 * Opens a modal editor on the caller's material and reduces its ending to an int. The simple
 * editors share one template that varies only in the dialog class; the advanced editor has its own
 * path because it takes its material through SetMaterial and has no 999 ending. On OK both paths
 * hand the preview's thumbnail to the material while the dialog, and with it the preview, still
 * exists.
 */
#include "MaterialEditorExports.h"

#include "_MEClear.h"
#include "_MEGlass.h"
#include "_MEGlossy.h"
#include "_MEMetal.h"
#include "_MEPlastic.h"
#include "_MESolidColor.h"
#include "_METextureSet.h"
#include "_METextured.h"
#include "materials/advanced/_MEAdvanced.h"
#include "materials/preview/_MEPreview.h"

#include <kyobjects/CKyMaterial.h>

namespace {

// Runs one simple editor modally on the material and turns its ending into the entry point's result.
template <typename Editor>
int runSimpleEditor(CKyMaterial* pMat, float toMeters) {
    if (!pMat) return 0;
    Editor editor;
    // The dialog reads both fields in its first showEvent, so they must be set before exec(); with
    // a null material it would neither start the preview nor fill its controls.
    editor.m_pMaterial = pMat;
    editor.m_ToMeters = toMeters;
    const int result = editor.exec();
    if (result == QDialog::Accepted) {
        // The OK handler asked the preview for a thumbnail before accept(). Without a picture, or
        // with length 0, SetThumbnail is not called.
        if (editor.m_pPreview->m_pThumbnail && editor.m_pPreview->m_ThumbnailLength > 0)
            CKyMaterial::SetThumbnail(pMat, editor.m_pPreview->m_pThumbnail.get(), editor.m_pPreview->m_ThumbnailLength);
        return 1;
    }
    // kIgnore (5) becomes 999; Cancel and the close box give 0.
    return result == zem::SimpleMaterialEditor::kIgnore ? 999 : 0;
}

}  // namespace

extern "C" {

int gLaunchMaterialEditor(CKyMaterial*& Material, float m_Scale) {
    if (!Material) return 0;
    _MEAdvanced editor;
    editor.SetMaterial(Material, 0);
    editor.SetToMeters(m_Scale);
    if (editor.exec() != QDialog::Accepted) return 0;
    if (editor.m_pPreview->m_pThumbnail && editor.m_pPreview->m_ThumbnailLength > 0)
        CKyMaterial::SetThumbnail(Material, editor.m_pPreview->m_pThumbnail.get(), editor.m_pPreview->m_ThumbnailLength);
    return 1;
}

int gEditMetalMaterial(CKyMaterial* pMat, float toMeters) { return runSimpleEditor<_MEMetal>(pMat, toMeters); }
int gEditGlassMaterial(CKyMaterial* pMat, float toMeters) { return runSimpleEditor<_MEGlass>(pMat, toMeters); }
int gEditClearMaterial(CKyMaterial* pMat, float toMeters) { return runSimpleEditor<_MEClear>(pMat, toMeters); }
int gEditSolidColorMaterial(CKyMaterial* pMat, float toMeters) {
    return runSimpleEditor<_MESolidColor>(pMat, toMeters);
}
int gEditPlasticMaterial(CKyMaterial* pMat, float toMeters) { return runSimpleEditor<_MEPlastic>(pMat, toMeters); }
int gEditTexturedMaterial(CKyMaterial* pMat, float toMeters) {
    return runSimpleEditor<_METextured>(pMat, toMeters);
}
int gEditTextureSetMaterial(CKyMaterial* pMat, float toMeters) {
    return runSimpleEditor<_METextureSet>(pMat, toMeters);
}
int gEditGlossyMaterial(CKyMaterial* pMat, float toMeters) { return runSimpleEditor<_MEGlossy>(pMat, toMeters); }

}
