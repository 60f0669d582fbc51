/*
 * Adds heap creation and conversion from a plain CKyImageMap to the image map class, whose copying
 * does the work. The caller owns what either Create returns and hands it back to Destroy, which
 * accepts null.
 */
#include "kyobjects/CKyMaterialImage.h"

CKyMaterialImage::CKyMaterialImage() = default;
CKyMaterialImage::CKyMaterialImage(const CKyMaterialImage&) = default;
CKyMaterialImage::CKyMaterialImage(const CKyImageMap& from) : CKyImageMap(from) {}
CKyMaterialImage& CKyMaterialImage::operator=(const CKyMaterialImage&) = default;
CKyMaterialImage::~CKyMaterialImage() = default;

CKyMaterialImage& CKyMaterialImage::operator=(const CKyImageMap& from)
{
    CKyImageMap::operator=(from);
    return *this;
}

CKyMaterialImage* CKyMaterialImage::Create()
{
    return new CKyMaterialImage();
}

CKyMaterialImage* CKyMaterialImage::Create(const CKyImageMap& from)
{
    return new CKyMaterialImage(from);
}

void CKyMaterialImage::Destroy(CKyMaterialImage* image)
{
    delete image;
}
