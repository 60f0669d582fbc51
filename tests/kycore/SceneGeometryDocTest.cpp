// A document's meshes as the render holds them: a mesh whose faces each bring their own
// vertices (a triangle soup) renders exactly as the same mesh with shared vertices and costs the
// render no more vertices; vertices that differ in a normal (a crease) or in texture
// coordinates (a seam) stay apart.
#include "RenderFixtures.h"
#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyMaterialImage.h"
#include "kyobjects/CKyMesh.h"
#include "kyobjects/CKyView.h"
#include "render/CKySceneBuilder.h"
#include "render/VertexWeld.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace kycore;

namespace {

// A mesh as plain lists, to be added to a document with shared vertices or as a soup.
struct Shape {
    std::vector<float> positions, normals, uvs;
    std::vector<int> indices;
    std::vector<int> materials;  // per face
};

Shape shapeOf(const CKyMesh& mesh)
{
    Shape s{mesh.Positions(), mesh.Normals(), mesh.TexCoords(), {}, {}};
    s.indices.assign(mesh.Indices().begin(), mesh.Indices().end());
    s.materials.assign(mesh.FaceMaterials().begin(), mesh.FaceMaterials().end());
    return s;
}

// A sphere as the document tessellates it (a seam of texture coordinates, shared poles).
Shape sphere()
{
    CKyDoc doc;
    CKyMesh* mesh = doc.NewMesh();
    mesh->Begin(CKyMesh::kTriangles, 0, 0, 0, 0);
    mesh->SetMaterial(0, CKyMesh::kFromNow);
    mesh->AddSphere(-0.6f, 0.0f, 0.5f, 0.5f);
    mesh->End();
    return shapeOf(*mesh);
}

// A box with a normal per side (creases at its edges), its sides in two materials.
Shape box()
{
    Shape s;
    const float c[8][3] = {{0.1f, -0.4f, 0}, {0.9f, -0.4f, 0}, {0.9f, 0.4f, 0}, {0.1f, 0.4f, 0},
                           {0.1f, -0.4f, 0.8f}, {0.9f, -0.4f, 0.8f}, {0.9f, 0.4f, 0.8f}, {0.1f, 0.4f, 0.8f}};
    const int sides[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
    for (int f = 0; f < 6; ++f) {
        const int base = int(s.positions.size() / 3);
        for (int k = 0; k < 4; ++k) {
            s.positions.insert(s.positions.end(), c[sides[f][k]], c[sides[f][k]] + 3);
            s.normals.insert(s.normals.end(), normals[f], normals[f] + 3);
            s.uvs.insert(s.uvs.end(), {float(k == 1 || k == 2), float(k >= 2)});
        }
        s.indices.insert(s.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        s.materials.insert(s.materials.end(), {f % 2, f % 2});
    }
    return s;
}

void addShape(CKyDoc& doc, const Shape& s, bool soup)
{
    CKyMesh* mesh = doc.NewMesh();
    mesh->Begin(CKyMesh::kTriangles, 0, 0, 0, 0);
    auto vertex = [&](int v) {
        const int added = mesh->AddVertex(s.positions[3 * v], s.positions[3 * v + 1], s.positions[3 * v + 2], s.normals[3 * v],
                                          s.normals[3 * v + 1], s.normals[3 * v + 2], CKyMesh::kVertexNormal);
        mesh->SetTexCoord(added, s.uvs[2 * v], s.uvs[2 * v + 1]);
        return added;
    };
    if (!soup)
        for (size_t v = 0; v < s.positions.size() / 3; ++v)
            vertex(int(v));
    for (size_t f = 0; f < s.indices.size() / 3; ++f) {
        mesh->SetMaterial(s.materials[f], CKyMesh::kFromNow);
        int tri[3];
        for (int k = 0; k < 3; ++k)
            tri[k] = soup ? vertex(s.indices[3 * f + size_t(k)]) : s.indices[3 * f + size_t(k)];
        mesh->AddFaces(1, tri);
    }
    mesh->End();
}

// A checker picture of 2 x 2 squares, 4 pixels each, as a colour map of 0.25 m tiles.
CKyMaterial checkered(uint8_t dark)
{
    CKyMaterialImage map;
    const std::vector<uint8_t> bmp = kytest::bmp24(8, 8, [&](int x, int y) {
        const uint8_t g = ((x / 4 + y / 4) % 2) ? 230 : dark;
        return std::array<uint8_t, 3>{g, g, g};
    });
    EXPECT_GT(map.LoadFromMemory(bmp.data(), bmp.size(), u"checker.bmp"), 0);
    map.SetTileWidth(0.25f);
    map.SetTileHeight(0.25f);
    CKyMaterial material;
    material.SetImage(0, &map);
    return material;
}

struct Built {
    KyRenderJob job;
    kytest::RenderRun run;
};

Built build(bool soup)
{
    CKyDoc doc;
    doc.NewMaterial(checkered(20));
    doc.NewMaterial(checkered(120));
    addShape(doc, sphere(), soup);
    addShape(doc, box(), soup);
    doc.Prep();
    CKyView view(&doc);
    Built b;
    b.job = CKySceneBuilder::Build(doc, view);
    EXPECT_TRUE(b.job.error.empty()) << b.job.error;
    if (!b.job.scene)
        return b;
    RenderSettings s;
    s.maxThreads = 2;
    b.run = kytest::render(b.job.scene, kytest::lookAt({0.6f, -3.5f, 2.0f}, {0, 0, 0.4f}, 0.6f), 48, 32, s, 2);
    return b;
}

TEST(SceneGeometryDoc, ATriangleSoupRendersAsTheMeshWithSharedVertices)
{
    const Built shared = build(false), soup = build(true);
    ASSERT_TRUE(shared.job.scene && soup.job.scene);
    const auto& a = shared.job.scene->meshes();
    const auto& b = soup.job.scene->meshes();
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    for (size_t m = 0; m < a.size(); ++m) {
        EXPECT_EQ(b[m].triangleCount(), a[m].triangleCount());
        // At most as many as with shared vertices (the sphere's tessellation repeats a few).
        EXPECT_LE(b[m].positions.size(), a[m].positions.size()) << "mesh " << m;
    }
    // The box keeps a vertex per corner of each side: 24, not 8.
    EXPECT_EQ(b[1].positions.size(), 24u);
    ASSERT_GT(kytest::mean(kytest::luminances(*shared.run.film)), 0.5);
    EXPECT_EQ(soup.run.film->data(), shared.run.film->data());
}

TEST(SceneGeometryDoc, VerticesWeldToTheFirstOfTheirKindWhereverTheirCopiesLie)
{
    // Large inputs are welded in blocks, then across blocks in parts by hash: every vertex
    // still maps to the first one of equal values, whether its copies lie in its block or far
    // away, and vertices differing in one bit of one value stay apart.
    for (const size_t vertices : {size_t(1000), size_t(200'000), size_t(1'300'000)}) {
        const size_t kinds = vertices / 4 + 1;
        auto valuesOf = [&](size_t v, uint32_t* out) {
            const uint32_t kind = uint32_t(v % kinds);
            out[0] = kind * 2654435761u;
            out[1] = kind & 7u;
            out[2] = kind == 5 && v > kinds ? 1u : 0u;  // a later copy of kind 5 differs in one bit
        };
        const ky::VertexWeld weld = ky::weldVertices(vertices, 3, valuesOf);
        ASSERT_EQ(weld.remap.size(), vertices);
        ASSERT_EQ(weld.kept.size(), kinds + 1) << vertices;
        for (size_t k = 0; k < kinds; ++k)
            ASSERT_EQ(weld.kept[k], k);
        EXPECT_EQ(weld.kept[kinds], kinds + 5);
        size_t wrong = 0;
        for (size_t v = 0; v < vertices; ++v) {
            const size_t expected = (v % kinds == 5 && v > kinds) ? kinds : v % kinds;
            wrong += weld.remap[v] != expected;
        }
        EXPECT_EQ(wrong, 0u) << vertices;
    }
    // Nothing to share: no weld.
    const ky::VertexWeld none = ky::weldVertices(100, 1, [](size_t v, uint32_t* out) { out[0] = uint32_t(v); });
    EXPECT_TRUE(none.kept.empty());
    EXPECT_TRUE(none.remap.empty());
}

}  // namespace
