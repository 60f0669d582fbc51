// An image map of a material leaf (positions 0..3) or of a blend procedure: a CKyImageMap the
// material copies in and out (CKyMaterial::SetImage, GetImage). Windows construct their own,
// on the stack or on the library heap (Create / Destroy), and copy them freely; copies share
// the picture's pixels and bytes. Same threading rules as CKyImageMap.
#pragma once

#include "CKyImageMap.h"
#include "KyVersion.h"

class KY_EXPORT CKyMaterialImage : public CKyImageMap {
public:
    CKyMaterialImage();
    CKyMaterialImage(const CKyMaterialImage&);
    // A material image with the picture and every setting of any image map (a decal, say).
    explicit CKyMaterialImage(const CKyImageMap&);
    CKyMaterialImage& operator=(const CKyMaterialImage&);
    CKyMaterialImage& operator=(const CKyImageMap&);
    ~CKyMaterialImage() override;

    // Allocation on the library heap, for callers that hand objects across module boundaries.
    // Destroy(nullptr) does nothing.
    static CKyMaterialImage* Create();
    static CKyMaterialImage* Create(const CKyImageMap& from);
    static void Destroy(CKyMaterialImage* image);
};
