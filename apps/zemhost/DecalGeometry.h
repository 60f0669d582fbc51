// The render geometry of a decal: its picture on a thin sheet lying just above the object's
// surface, flat for planar decals and bent around the decal's cylinder for cylindrical ones.
// Colour and alpha masks become the sheet's transparent mask: where the mask hides the
// picture, the sheet is a hole for every ray. In metres, in the document's world frame. Any
// thread that owns the document.
#pragma once

class CKyDecal;
class CKyDoc;

namespace decal_geometry {

// How far the sheet lies above the surface it was placed on.
inline constexpr float kLiftMeters = 0.001f;

// Adds the decal as one mesh with its own material; false when it has no picture or placement.
bool addDecal(CKyDoc& doc, const CKyDecal& decal, int layer, float tessellation = 1.0f);

}  // namespace decal_geometry
