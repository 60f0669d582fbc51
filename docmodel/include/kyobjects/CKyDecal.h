// A decal: a picture projected onto an object like a label. It is an image map (picture,
// masking, Strength = how much the picture's colour covers the surface, Bump) with a projection,
// direction flags, a placement and a material for its reflective finish. A value object: the
// object-properties page keeps its own copies; copies share the picture's pixels.
// One thread at a time per object.
#pragma once

#include "CKyImageMap.h"
#include "CKyMaterial.h"
#include "KyVersion.h"

class KY_EXPORT CKyDecal : public CKyImageMap {
public:
    enum Projection { kPlanar = 0, kCylindrical = 1 };
    // Flag bits (Flags / SetFlags).
    enum FlagBits {
        kDoubleSided = 1 << 0,     // planar decals: shows on faces turned away too
        kMirror = 1 << 1,          // the picture is mirrored left to right
        kProjectBackward = 1 << 2, // projects onto surfaces behind the decal plane
        kProjectForward = 1 << 3   // projects onto surfaces in front of it
    };

    // Planar, projecting forward only, placed at the origin facing +Z, 0.3048 m square, with a
    // plain finish (no reflection, opaque).
    CKyDecal();
    CKyDecal(const CKyDecal&);
    CKyDecal& operator=(const CKyDecal&);
    ~CKyDecal() override;

    int Projection() const { return m_Projection; }
    void SetProjection(int projection) { m_Projection = projection; }

    int Flags() const { return m_Flags; }
    // Sets (on nonzero) or clears the given bits; other bits stay.
    void SetFlags(int bits, int on);

    // The decal's finish. Reflection, highlight, glossy, transparency and IOR of the root leaf
    // apply where the decal covers the surface.
    CKyMaterial& Material() { return m_Material; }
    const CKyMaterial& Material() const { return m_Material; }
    void SetMaterial(const CKyMaterial& material) { m_Material = material; }

    // Placement in world coordinates, metres. The picture's left-bottom corner maps to Origin,
    // its width runs along AxisU (whose length is the decal's width) and its height along AxisV
    // (length = height). Planar decals project along AxisU x AxisV; cylindrical decals wrap the
    // width around a cylinder whose axis passes through Origin along AxisV, with radius Radius.
    void Origin(float xyz[3]) const;
    void AxisU(float xyz[3]) const;
    void AxisV(float xyz[3]) const;
    float Radius() const { return m_Radius; }
    // Returns 1; 0 (nothing changes) unless every value is finite, the radius positive and the
    // axes neither zero nor parallel.
    int SetPlacement(const float origin[3], const float axisU[3], const float axisV[3], float radius);

private:
    int m_Projection = kPlanar;
    int m_Flags = kProjectForward;
    CKyMaterial m_Material;
    float m_Origin[3] = {0.0f, 0.0f, 0.0f};
    float m_AxisU[3] = {0.3048f, 0.0f, 0.0f};
    float m_AxisV[3] = {0.0f, 0.3048f, 0.0f};
    float m_Radius = 0.1f;
};
