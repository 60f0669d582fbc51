// A triangle mesh of the document, created by CKyDoc::NewMesh and owned by the document until
// RemoveAllGeometry. The host fills it between Begin and End, then calls CKyDoc::Prep.
// User-interface thread, never while the document renders.
//
// Coordinates are metres in the drawing's world frame (Z up). Each face carries a material
// index into the document's materials. A mesh is drawn once where it stands unless it is a
// prototype, which is drawn only through its instances (CKyDoc::NewInstance).
#pragma once

#include "CKyObjectProps.h"
#include "KyVersion.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class KY_EXPORT CKyMesh {
public:
    // Limits against runaway callers.
    static constexpr int kMaxVertices = 1 << 26;
    static constexpr int kMaxFaces = 1 << 26;
    // Values of Begin's kind.
    static constexpr int kTriangles = 1;
    // Bits of Begin's flags.
    static constexpr int kFaceted = 1;      // flat shading (as CKyObjectProps::m_Faceted)
    static constexpr int kDoubleSided = 2;  // both sides of every face are front faces
    static constexpr int kPrototype = 4;    // drawn only through instances
    // Bits of AddVertex's flags.
    static constexpr int kVertexNormal = 1;  // the normal arguments are given
    // Values of SetMaterial's mode.
    static constexpr int kFromNow = 0;    // faces added from now on
    static constexpr int kAllFaces = 1;   // also every face already added

    // Starts (or restarts: clears) the mesh. kind: kTriangles (the only kind). vertexHint,
    // faceHint: expected counts (0 = unknown), to reserve memory. flags: kFaceted,
    // kDoubleSided, kPrototype. layer: index into the document's layer names (0 = the default
    // layer). The preview passes (1, 0, 0, 0, 0): a triangle mesh of unknown size, smooth,
    // single-sided, on the default layer. Returns 0 for an unknown kind.
    int Begin(int kind, int vertexHint, int faceHint, int flags, int layer);

    // The material index (into the document's materials) of faces; mode kFromNow or
    // kAllFaces. The preview passes (0, 0): material 0 for the faces that follow.
    void SetMaterial(int material, int mode);

    // Adds a vertex at (x, y, z) metres; with kVertexNormal in flags (nx, ny, nz) is its
    // normal, otherwise the normal is derived from the faces at End. The preview passes
    // (x, y, z, 0, 0, 0, 0). Returns the vertex index, -1 after the vertex limit or outside
    // Begin/End, or for a coordinate that is not finite.
    int AddVertex(float x, float y, float z, float nx, float ny, float nz, int flags);
    // Texture coordinates of a vertex (default: none; the renderer then maps by position).
    bool SetTexCoord(int vertex, float u, float v);

    // Adds count triangles: indices holds 3 x count vertex indices, counter-clockwise seen
    // from the front. The whole call is refused (returns -1) when an index is out of range;
    // otherwise returns the index of the first new face.
    int AddFaces(int count, const int* indices);

    // Adds a sphere (centre in metres, radius in metres > 0) tessellated into triangles with
    // exact normals and spherical texture coordinates, using the current material: 48
    // segments round it and 24 rings at tessellation 1, times the magnitude of the object
    // properties' tessellation (set them first; 8 to 480 segments). Returns the index of its
    // first face, or -1.
    int AddSphere(const float centre[3], float radius);
    int AddSphere(float cx, float cy, float cz, float radius);

    // Ends the mesh: derives missing normals. Returns 1 when the mesh is usable.
    int End();

    // Properties of the drawing object this mesh was made from, and its layer name.
    CKyObjectProps& ObjectProps() { return m_Props; }
    const CKyObjectProps& ObjectProps() const { return m_Props; }
    int Layer() const { return m_Layer; }
    void SetLayer(int layer) { m_Layer = layer; }
    const std::u16string& Name() const { return m_Name; }
    void SetName(std::u16string_view name) { m_Name = std::u16string(name); }
    bool IsPrototype() const { return (m_BeginFlags & kPrototype) != 0; }
    bool IsDoubleSided() const { return (m_BeginFlags & kDoubleSided) != 0; }
    bool IsFaceted() const { return (m_BeginFlags & kFaceted) != 0 || m_Props.m_Faceted != 0; }
    bool IsOpen() const { return m_bOpen; }

    // What the renderer reads (valid after End).
    int NumVertices() const { return static_cast<int>(m_Positions.size() / 3); }
    int NumFaces() const { return static_cast<int>(m_Indices.size() / 3); }
    const std::vector<float>& Positions() const { return m_Positions; }  // x, y, z per vertex
    const std::vector<float>& Normals() const { return m_Normals; }      // unit, per vertex
    const std::vector<float>& TexCoords() const { return m_TexCoords; }  // u, v per vertex, or empty
    const std::vector<std::int32_t>& Indices() const { return m_Indices; }  // 3 per face
    const std::vector<std::int32_t>& FaceMaterials() const { return m_FaceMaterials; }
    // Axis-aligned bounds; false when the mesh has no vertex.
    bool Bounds(float min[3], float max[3]) const;

private:
    bool m_bOpen = false;
    int m_BeginFlags = 0;
    int m_Layer = 0;
    int m_Material = 0;
    std::u16string m_Name;
    CKyObjectProps m_Props;
    std::vector<float> m_Positions;
    std::vector<float> m_Normals;
    std::vector<std::uint8_t> m_HasNormal;
    std::vector<float> m_TexCoords;
    std::vector<std::int32_t> m_Indices;
    std::vector<std::int32_t> m_FaceMaterials;
};
