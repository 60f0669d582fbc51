/*
 * Rebuilds a render document from a drawing. prepare empties the document, then adds layers and
 * materials first, because meshes refer to them by index, followed by objects with their decals,
 * plants, the ground plane and lights, and it calls Prep once everything is in place. addMesh
 * scales each object to metres and applies the clipping planes; of what is added here, only object
 * meshes are passed through those planes. The progress callback can stop the work between objects.
 */
#include "DocumentPreparer.h"

#include "DecalGeometry.h"
#include "LightConversion.h"
#include "PlantGeometry.h"

#include <kyobjects/CKyMaterial.h>

#include <kyobjects/CKyDoc.h>

#include <QHash>

#include <array>
#include <cmath>

namespace document_preparer {

namespace {

// A mesh's triangles cut by the drawing's clipping planes: kept whole, dropped, or replaced by
// the polygon that remains (as new vertices at the cuts).
struct Cutter {
    const std::vector<ClippingPlane>& planes;

    // Tests the bounding box only, so false means "maybe cut". For a plane at z = 1 with normal
    // (0, 0, 1), a box reaching up to z = 2 fails, while one ending at z = 0.5 needs no cutting.
    // Without planes the answer is true.
    bool keepsAll(const Bounds& b) const {
        for (const ClippingPlane& c : planes) {
            // The box corner furthest along the normal decides whether anything is cut.
            const Vec3 far{c.normal.x > 0 ? b.hi.x : b.lo.x, c.normal.y > 0 ? b.hi.y : b.lo.y, c.normal.z > 0 ? b.hi.z : b.lo.z};
            if (c.clips(far)) return false;
        }
        return true;
    }
};

// Cutting happens in drawing units, as the planes are given in them; m is applied only when a
// vertex is added. Normals are not scaled.
void addMesh(CKyDoc& doc, const DrawingObject& object, int layer, int material, float m,
             const std::vector<ClippingPlane>& planes) {
    const DrawingMesh& in = *object.mesh;
    const Cutter cutter{planes};
    const bool whole = planes.empty() || cutter.keepsAll(in.bounds());
    CKyMesh* mesh = doc.NewMesh();
    const int flags = (object.props.m_Faceted ? CKyMesh::kFaceted : 0) | CKyMesh::kDoubleSided;
    mesh->Begin(CKyMesh::kTriangles, int(in.positions.size()), int(in.triangleCount()), flags, layer);
    mesh->SetName(object.name.toStdU16String());
    mesh->ObjectProps() = object.props;
    mesh->SetMaterial(material, CKyMesh::kFromNow);
    const bool reverse = object.props.m_ReverseNormals != 0;
    // Normals and texture coordinates are used only when their count matches the positions;
    // otherwise they are left out.
    const bool normals = !in.normals.empty() && in.normals.size() == in.positions.size();
    const bool uvs = in.uvs.size() == 2 * in.positions.size();
    const float sign = reverse ? -1.0f : 1.0f;
    // A cut mesh takes only the vertices its remaining faces use.
    std::vector<int> remap(in.positions.size(), -1);
    // Adds a source vertex on its first use and returns the remembered index afterwards, so faces
    // that share a corner go on sharing it.
    const auto vertex = [&](std::size_t i) {
        if (remap[i] >= 0) return remap[i];
        const Vec3& p = in.positions[i];
        const Vec3 n = normals ? in.normals[i] * sign : Vec3{};
        const int v = mesh->AddVertex(p.x * m, p.y * m, p.z * m, n.x, n.y, n.z, normals ? CKyMesh::kVertexNormal : 0);
        if (uvs && v >= 0) mesh->SetTexCoord(v, in.uvs[2 * i], in.uvs[2 * i + 1]);
        remap[i] = v;
        return v;
    };
    // An uncut mesh gets all its vertices in source order, because its triangles below use the
    // source indices directly without remap.
    if (whole)
        for (std::size_t i = 0; i < in.positions.size(); ++i) vertex(i);
    std::vector<int> indices;
    indices.reserve(in.indices.size());
    const auto addTriangle = [&](int a, int b, int c) {
        // Reversed objects need both the swapped winding here and the negated normals, or the two
        // would disagree about the front side.
        if (reverse) std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    };
    for (std::size_t t = 0; t < in.triangleCount(); ++t) {
        const int i0 = int(in.indices[3 * t]), i1 = int(in.indices[3 * t + 1]), i2 = int(in.indices[3 * t + 2]);
        if (whole) {
            addTriangle(i0, i1, i2);
            continue;
        }
        std::array<Vec3, 12> poly{in.positions[i0], in.positions[i1], in.positions[i2]}, next;
        int n = 3;
        bool cut = false;
        // Each plane trims the polygon left by the one before, walking its edges from a to b.
        for (const ClippingPlane& c : planes) {
            int k = 0;
            for (int i = 0; i < n; ++i) {
                const Vec3& a = poly[i];
                const Vec3& b = poly[(i + 1) % n];
                // The sign is turned around so that 0 or more means kept. This agrees with
                // ClippingPlane::clips, which also keeps points exactly on the plane.
                const float va = -dot(a - c.point, c.normal), vb = -dot(b - c.point, c.normal);
                if (va >= 0.0f) next[k++] = a;
                if ((va >= 0.0f) != (vb >= 0.0f)) {
                    // The point where the edge meets the plane: va = 1 and vb = -3 give 1/4 of the
                    // way from a to b. The ends lie on different sides, so the divisor cannot be
                    // zero.
                    next[k++] = a + (b - a) * (va / (va - vb));
                    cut = true;
                }
            }
            n = k;
            poly = next;
            // Fewer than three corners enclose no area, so the triangle is gone.
            if (n < 3) break;
        }
        if (n < 3) continue;
        // Not cut and still a polygon means all three corners were kept, so the shared vertices
        // and their smooth normals can be used.
        if (!cut) {
            addTriangle(vertex(i0), vertex(i1), vertex(i2));
            continue;
        }
        // Vertices at the cut get the face's own normal.
        const Vec3 fn = normalized(cross(in.positions[i1] - in.positions[i0], in.positions[i2] - in.positions[i0])) * sign;
        int first = -1;
        for (int i = 0; i < n; ++i) {
            const int v = mesh->AddVertex(poly[i].x * m, poly[i].y * m, poly[i].z * m, fn.x, fn.y, fn.z, CKyMesh::kVertexNormal);
            if (i == 0) first = v;
        }
        // A fan from the first corner: four corners give (0, 1, 2) and (0, 2, 3). It works because
        // cutting a triangle by planes leaves it convex.
        for (int i = 1; i + 1 < n; ++i) addTriangle(first, first + i, first + i + 1);
    }
    if (!indices.empty()) mesh->AddFaces(int(indices.size() / 3), indices.data());
    mesh->End();
}

void addGroundPlane(CKyDoc& doc, const Bounds& extent, float m) {
    // Half the side length, in drawing units: a radius of 4 gives 200, and anything below 1 still
    // gives 50.
    const float r = std::max(extent.radius(), 1.0f) * 50.0f;
    const Vec3 c = extent.center();
    const float z = extent.lo.z;
    CKyMesh* mesh = doc.NewMesh();
    mesh->Begin(CKyMesh::kTriangles, 4, 2, 0, 0);
    mesh->SetName(u"Ground Plane");
    mesh->SetMaterial(-1, CKyMesh::kFromNow);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& k : corners) mesh->AddVertex((c.x + k[0] * r) * m, (c.y + k[1] * r) * m, z * m, 0, 0, 1, CKyMesh::kVertexNormal);
    const int faces[6] = {0, 1, 2, 0, 2, 3};
    mesh->AddFaces(2, faces);
    mesh->End();
}

}  // namespace

// Returns false both when progress stops the work and when Prep does not report a positive result.
bool prepare(const Drawing& drawing, CKyDoc& doc, const Progress& progress) {
    doc.RemoveAllGeometry();
    doc.RemoveAllLights();
    const float m = float(drawing.metersPerUnit());
    QHash<QString, int> layerIndex;
    for (const DrawingLayer& l : drawing.layers()) layerIndex.insert(l.name, doc.AddLayer(l.name.toStdU16String()));
    // The drawing's materials, in their order; faces refer to them by index.
    doc.RemoveAllMaterials();
    QHash<QString, int> materialIndex;
    for (const DrawingMaterial& m : drawing.materials())
        if (m.ky) materialIndex.insert(m.name, doc.NewMaterial(*m.ky));

    const int total = int(drawing.objects().size());
    int done = 0;
    for (const DrawingObject& object : drawing.objects()) {
        // Called before each object with the number already passed, so done runs from 0 to total -
        // 1. Stopping removes geometry and lights; layers and materials stay in the document.
        if (progress && !progress(done, total)) {
            doc.RemoveAllGeometry();
            doc.RemoveAllLights();
            return false;
        }
        // Counted before the skip below, so hidden and empty objects move the progress on too.
        ++done;
        const DrawingLayer* layer = drawing.layer(object.layer);
        // Only a layer that is found and switched off hides an object; an unknown layer does not,
        // and such an object gets layer number 0. The mesh pointer must be set.
        if ((layer && !layer->on) || object.mesh->triangleCount() == 0) continue;
        const DrawingMaterial* material = drawing.effectiveMaterial(object);
        const int layerNumber = layerIndex.value(object.layer, 0);
        // -1 stands for no material, also when the material had no ky and was therefore never
        // added to the index.
        addMesh(doc, object, layerNumber, material ? materialIndex.value(material->name, -1) : -1, m,
                drawing.clippingPlanes());
        for (const CKyDecal& decal : object.decals) decal_geometry::addDecal(doc, decal, layerNumber, object.props.m_Tesselation);
    }
    if (!(doc.m_RenderFlags & CKyDoc::kNoPlants))
        for (const DrawingPlant& plant : drawing.plants()) plant_geometry::addPlant(doc, plant, m);
    // An empty drawing has no extent from which to place or size the plane.
    if (drawing.groundPlane() && !drawing.bounds().isEmpty()) addGroundPlane(doc, drawing.bounds(), m);
    for (const DrawingLight& light : drawing.lights()) {
        const DrawingLayer* layer = drawing.layer(light.layer);
        if (!light.hasInfo || (layer && !layer->on)) continue;
        doc.AddLight(light_conversion::toKyLight(light, drawing.metersPerUnit()));
    }
    doc.EnableFog(drawing.fog() ? 1 : 0);
    // Has to come last, after all geometry and lights have been added.
    return doc.Prep() > 0;
}

}  // namespace document_preparer
