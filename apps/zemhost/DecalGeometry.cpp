/*
 * Adds a decal to the document as one material and one mesh. The decal's origin and two axes fill
 * a Sheet, whose at() turns a picture position into a point and a normal, and the mesh loop asks
 * it for the corners of each strip. Texture coordinates and the material's tile size are both in
 * sheet lengths, so the picture appears exactly once. All refusals come before the first change to
 * the document, so a false result leaves it as it was.
 */
#include "DecalGeometry.h"

#include "Vec3.h"

#include <kyobjects/CKyDecal.h>
#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyMaterial.h>
#include <kyobjects/CKyMesh.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace decal_geometry {

namespace {

constexpr float kPi = 3.1415927f;

Vec3 vec(const float v[3]) { return {v[0], v[1], v[2]}; }

// Where the picture point (a, b) in 0..1 lies, and the surface normal there.
struct Sheet {
    // origin is the picture's (0, 0) corner, u and v are its full edges, not unit vectors, and n
    // is the unit normal.
    Vec3 origin, u, v, n;
    float width = 0, height = 0, radius = 0;
    bool cylindrical = false;

    void at(float a, float b, Vec3& p, Vec3& normal) const {
        if (!cylindrical) {
            normal = n;
            p = origin + u * a + v * b + n * kLiftMeters;
            return;
        }
        // The cylinder touches the decal's plane along the picture's middle line.
        const Vec3 across = normalized(u);
        // Distance along the picture becomes arc length, so bending does not stretch it: with
        // width 2 and radius 1, a = 1 gives 1 radian and a = 0 gives -1. The clamp stops a picture
        // wider than the circumference from overlapping itself.
        const float angle = std::clamp((a - 0.5f) * width / radius, -kPi, kPi);
        // The axis lies one radius beneath the middle line. At a = 0.5 the angle is 0 and the
        // result equals that of the flat case.
        const Vec3 axis = origin + u * 0.5f - n * radius;
        normal = across * std::sin(angle) + n * std::cos(angle);
        p = axis + normal * (radius + kLiftMeters) + v * b;
    }
};

}  // namespace

bool addDecal(CKyDoc& doc, const CKyDecal& decal, int layer, float tessellation) {
    const int pw = decal.Width(), ph = decal.Height();
    if (pw <= 0 || ph <= 0) return false;
    float o[3], u[3], v[3];
    decal.Origin(o);
    decal.AxisU(u);
    decal.AxisV(v);
    Sheet sheet;
    sheet.origin = vec(o);
    sheet.u = vec(u);
    sheet.v = vec(v);
    sheet.width = length(sheet.u);
    sheet.height = length(sheet.v);
    sheet.n = normalized(cross(sheet.u, sheet.v));
    sheet.radius = decal.Radius();
    // A cylinder without a positive radius is treated as flat, which also keeps at() from dividing
    // by zero.
    sheet.cylindrical = decal.Projection() == CKyDecal::kCylindrical && sheet.radius > 0.0f;
    // The negated tests refuse NaN as well as zero lengths. The last one refuses axes that yield
    // no unit normal.
    if (!(sheet.width > 0.0f) || !(sheet.height > 0.0f) || length(sheet.n) < 0.5f) return false;

    // The picture spans the sheet once: one tile as large as the decal.
    CKyMaterial material = decal.Material();
    material.SetName(u"Decal", 1);
    // Copies only the image part, so the tile settings below leave the decal itself unchanged.
    CKyImageMap picture = decal;
    picture.SetTileWidth(sheet.width);
    picture.SetTileHeight(sheet.height);
    picture.SetOffsetX(0.0f);
    picture.SetOffsetY(0.0f);
    picture.SetRotation(0.0f);
    picture.SetMirrorTiles(0);
    // The decal shows only where its mask lets the picture through: the masked-out parts are
    // holes the renderer's rays and shadows pass, pixel by pixel.
    const bool masked = decal.MaskType() != CKyImageMap::kMaskNone;
    picture.SetTransparentMask(masked ? 1 : 0);
    material.SetImage(0, &picture);
    const int materialIndex = doc.NewMaterial(material);

    // A cylindrical decal bends in 16 strips at its object's tessellation 1.
    const float t = std::isfinite(tessellation) && tessellation != 0.0f ? std::fabs(tessellation) : 1.0f;
    // Tessellation 0.1 would give 2 strips and is raised to 4; 100 would give 1600 and is held at
    // 256. A flat sheet needs one.
    const int columns = sheet.cylindrical ? std::clamp(int(std::lround(16.0f * t)), 4, 256) : 1;
    const int rows = 1;
    const bool mirror = (decal.Flags() & CKyDecal::kMirror) != 0;
    // Both projection bits must be set together to make the sheet two-sided; one alone does not.
    const bool twoSided = (decal.Flags() & CKyDecal::kDoubleSided) != 0 ||
                          (decal.Flags() & (CKyDecal::kProjectBackward | CKyDecal::kProjectForward)) ==
                              (CKyDecal::kProjectBackward | CKyDecal::kProjectForward);

    CKyMesh* mesh = doc.NewMesh();
    mesh->Begin(CKyMesh::kTriangles, 4 * columns * rows, 2 * columns * rows, twoSided ? CKyMesh::kDoubleSided : 0, layer);
    mesh->SetName(u"Decal");
    mesh->SetMaterial(materialIndex, CKyMesh::kFromNow);
    std::vector<int> faces;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const float a0 = float(column) / float(columns), a1 = float(column + 1) / float(columns);
            const float b0 = float(row) / float(rows), b1 = float(row + 1) / float(rows);
            const float corners[4][2] = {{a0, b0}, {a1, b0}, {a1, b1}, {a0, b1}};
            int first = -1;
            for (const auto& c : corners) {
                Vec3 p, normal;
                sheet.at(c[0], c[1], p, normal);
                const int index = mesh->AddVertex(p.x, p.y, p.z, normal.x, normal.y, normal.z, CKyMesh::kVertexNormal);
                if (first < 0) first = index;
                // Mirroring flips the picture and not the geometry: at width 2, a corner with a =
                // 0.25 reads 1.5 instead of 0.5.
                const float s = (mirror ? 1.0f - c[0] : c[0]) * sheet.width;
                mesh->SetTexCoord(index, s, c[1] * sheet.height);
            }
            // Relies on the four corners having consecutive indices. The winding goes from u
            // towards v, so the faces point along n.
            faces.insert(faces.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
        }
    }
    if (!faces.empty()) mesh->AddFaces(int(faces.size() / 3), faces.data());
    mesh->End();
    return !faces.empty();
}

}  // namespace decal_geometry
