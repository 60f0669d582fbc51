/*
 * Turns a placed plant into two simple meshes in a render document. addPlant gets the dimensions
 * and leaf colour from shapeOf, registers a bark and a foliage material, then builds the trunk and
 * the crown. Both meshes go through the same sequence: Begin with vertex and face counts, name,
 * material, vertices, faces, End. Vertices are added ring by ring with kSides per ring, and the
 * face indices rely on exactly that order.
 */
#include "PlantGeometry.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyMaterial.h>
#include <kyobjects/CKyMesh.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace plant_geometry {

namespace {

constexpr float kPi = 3.1415927f;
constexpr int kSides = 12;
constexpr int kRings = 8;

// Leaf colour by season index (early spring ... winter), linear RGB.
constexpr float kFoliage[7][3] = {
    {0.30f, 0.48f, 0.12f}, {0.18f, 0.42f, 0.10f}, {0.12f, 0.36f, 0.08f}, {0.08f, 0.28f, 0.06f},
    {0.16f, 0.26f, 0.06f}, {0.55f, 0.24f, 0.05f}, {0.22f, 0.17f, 0.12f},
};

int materialOf(CKyDoc& doc, const char16_t* name, const float rgb[3]) {
    CKyMaterial m;
    m.SetName(name, 1);
    m.SetColor(rgb);
    return doc.NewMaterial(m);
}

}  // namespace

Shape shapeOf(const DrawingPlant& plant) {
    const CKyPlant& v = plant.values;
    // A zero or negative scale is raised to 0.01, so it cannot collapse or mirror the plant.
    const float scale = std::max(plant.scale, 0.01f);
    // Young plants have grown to a part of their full crown; growth slows after twenty years.
    const float growth = 0.35f + 0.65f * std::min(1.0f, float(v.Age()) / 20.0f);
    // Age 10 gives a growth of 0.35 + 0.65 * 0.5 = 0.675, so a diameter of 4 at scale 1 becomes
    // 2.7. A given height is not reduced by growth; only the fallback height below follows it,
    // through the diameter.
    const float diameter = v.Diameter() * scale * growth;
    const float kept = 1.0f - 0.6f * std::clamp(v.Prune(), 0.0f, 1.0f);
    Shape s;
    s.heightMeters = v.Height() > 0.0f ? v.Height() * scale : diameter * 1.4f;
    s.crownRadiusMeters = 0.5f * diameter * kept;
    // The cap at 0.4 of the height leaves at least a fifth of the height for the trunk below the
    // crown.
    s.crownHalfHeightMeters = std::min(0.5f * diameter * kept, 0.4f * s.heightMeters);
    s.trunkHeightMeters = s.heightMeters - 2.0f * s.crownHalfHeightMeters;
    s.trunkRadiusMeters = std::max(0.02f, 0.035f * diameter);
    const int season = std::clamp(v.Season(), 0, 6);
    std::copy(std::begin(kFoliage[season]), std::end(kFoliage[season]), s.foliage);
    // Comes after the half height is set, so a winter crown gets narrower but not lower.
    if (season == CKyPlant::Winter) s.crownRadiusMeters *= 0.8f;
    return s;
}

void addPlant(CKyDoc& doc, const DrawingPlant& plant, float metresPerUnit) {
    const Shape s = shapeOf(plant);
    // Written as negated comparisons so that NaN is rejected too. A zero crown radius would divide
    // by zero in the crown's normals.
    if (!(s.heightMeters > 0.0f) || !(s.crownRadiusMeters > 0.0f)) return;
    const float base[3] = {plant.position.x * metresPerUnit, plant.position.y * metresPerUnit,
                           plant.position.z * metresPerUnit};
    const float bark[3] = {0.12f, 0.08f, 0.05f};
    const int barkMaterial = materialOf(doc, u"Plant Bark", bark);
    const int leafMaterial = materialOf(doc, u"Plant Foliage", s.foliage);
    const float turn = plant.rotationDeg * kPi / 180.0f;

    // Trunk: a tapered tube reaching into the crown.
    CKyMesh* trunk = doc.NewMesh();
    // The counts must match what is added below: 24 vertices in two rings and 24 triangles, two
    // for each of the 12 sides.
    trunk->Begin(CKyMesh::kTriangles, 2 * kSides, 2 * kSides, CKyMesh::kDoubleSided, 0);
    trunk->SetName(u"Plant Trunk");
    trunk->SetMaterial(barkMaterial, CKyMesh::kFromNow);
    // The trunk ends at the crown's centre, which hides its open top.
    const float top = s.trunkHeightMeters + s.crownHalfHeightMeters;
    for (int ring = 0; ring < 2; ++ring) {
        const float r = ring == 0 ? s.trunkRadiusMeters : s.trunkRadiusMeters * 0.45f;
        const float z = ring == 0 ? 0.0f : top;
        for (int i = 0; i < kSides; ++i) {
            const float a = turn + 2.0f * kPi * float(i) / kSides;
            trunk->AddVertex(base[0] + r * std::cos(a), base[1] + r * std::sin(a), base[2] + z, std::cos(a),
                             std::sin(a), 0.0f, CKyMesh::kVertexNormal);
        }
    }
    std::vector<int> faces;
    for (int i = 0; i < kSides; ++i) {
        // Wraps the last side back to the first vertex: i = 11 pairs with j = 0.
        const int j = (i + 1) % kSides;
        faces.insert(faces.end(), {i, j, kSides + j, i, kSides + j, kSides + i});
    }
    trunk->AddFaces(int(faces.size() / 3), faces.data());
    trunk->End();

    // Crown: an ellipsoid around the top of the trunk.
    CKyMesh* crown = doc.NewMesh();
    // Nine rings of 12 give 108 vertices, and eight strips between them give 192 triangles.
    crown->Begin(CKyMesh::kTriangles, (kRings + 1) * kSides, 2 * kRings * kSides, CKyMesh::kDoubleSided, 0);
    crown->SetName(u"Plant Crown");
    crown->SetMaterial(leafMaterial, CKyMesh::kFromNow);
    const float cz = base[2] + s.trunkHeightMeters + s.crownHalfHeightMeters;
    const float rx = s.crownRadiusMeters, rz = s.crownHalfHeightMeters;
    for (int ring = 0; ring <= kRings; ++ring) {
        // Goes from 0 at the top to pi at the bottom. At both ends the ring shrinks to a point, so
        // its 12 vertices practically coincide.
        const float polar = kPi * float(ring) / kRings;
        for (int i = 0; i < kSides; ++i) {
            const float a = turn + 2.0f * kPi * float(i) / kSides;
            const float nx = std::sin(polar) * std::cos(a), ny = std::sin(polar) * std::sin(a), nz = std::cos(polar);
            // The normal of an ellipsoid scales inversely with its radii.
            const float gx = nx / rx, gy = ny / rx, gz = nz / rz;
            const float gl = std::sqrt(gx * gx + gy * gy + gz * gz);
            crown->AddVertex(base[0] + rx * nx, base[1] + rx * ny, cz + rz * nz, gx / gl, gy / gl, gz / gl,
                             CKyMesh::kVertexNormal);
        }
    }
    faces.clear();
    for (int ring = 0; ring < kRings; ++ring)
        for (int i = 0; i < kSides; ++i) {
            const int j = (i + 1) % kSides;
            const int a = ring * kSides + i, b = ring * kSides + j, c = (ring + 1) * kSides + j, d = (ring + 1) * kSides + i;
            // Splits the quad between two rings along a-c, wound counter-clockwise as seen from
            // outside, like the trunk's faces.
            faces.insert(faces.end(), {a, d, c, a, c, b});
        }
    crown->AddFaces(int(faces.size() / 3), faces.data());
    crown->End();
}

}  // namespace plant_geometry
