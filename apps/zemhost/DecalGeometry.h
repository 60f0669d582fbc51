// The render geometry of a decal: its picture on a thin sheet lying just above the object's
// surface, flat for planar decals and bent around the decal's cylinder for cylindrical ones.
// Colour and alpha masks cut the sheet into the cells of the picture that show (a grid of at
// most kMaxCells per side), since the renderer draws no per-pixel cut-outs. In metres, in the
// document's world frame. Any thread that owns the document.
#pragma once

class CKyDecal;
class CKyDoc;

namespace decal_geometry {

inline constexpr int kMaxCells = 48;
// How far the sheet lies above the surface it was placed on.
inline constexpr float kLiftMeters = 0.001f;

// Adds the decal as one mesh with its own material; false when it has no picture or placement.
bool addDecal(CKyDoc& doc, const CKyDecal& decal, int layer);

}  // namespace decal_geometry
