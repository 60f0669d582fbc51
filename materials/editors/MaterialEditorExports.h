// The material editors' entry points for the host. C linkage, default visibility, UI thread only.
// The material belongs to the caller throughout and is edited in place. Results: 1 OK, 999
// "Advanced..." (the caller switches the material to the advanced template and opens that
// editor), 0 cancelled or closed.
#pragma once

#include "host/ZemTypes.h"

class CKyMaterial;

extern "C" {
ZEM_EXPORT int gLaunchMaterialEditor(CKyMaterial*& Material, float m_Scale);
ZEM_EXPORT int gEditMetalMaterial(CKyMaterial* pMat, float toMeters);
ZEM_EXPORT int gEditGlassMaterial(CKyMaterial* pMat, float toMeters);
ZEM_EXPORT int gEditTexturedMaterial(CKyMaterial* pMat, float toMeters);
ZEM_EXPORT int gEditClearMaterial(CKyMaterial* pMat, float toMeters);
ZEM_EXPORT int gEditSolidColorMaterial(CKyMaterial* pMat, float toMeters);
ZEM_EXPORT int gEditPlasticMaterial(CKyMaterial* pMat, float toMeters);
ZEM_EXPORT int gEditGlossyMaterial(CKyMaterial* pMat, float toMeters);
ZEM_EXPORT int gEditTextureSetMaterial(CKyMaterial* pMat, float toMeters);
}
