/*
 * Checks the writing half of CKyModelFiler by taking apart the bytes it produces. A small scene is
 * built in code, turned into a section container, and parsed back with the farmtest helpers, so
 * that tags, XML and fixed byte offsets can be compared with the values that were set. One test
 * walks through a whole model, one toggles the export switch to see when a linked picture is
 * carried along, and one writes to disk to see what a cancelled, a completed and an impossible
 * write leave behind.
 */
#include "docmodel/MaterialFixtures.h"
#include "docmodel_farm/FarmFixtures.h"
#include "support/TestEnvironment.h"

#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyLight.h"
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyMaterialImage.h"
#include "kyobjects/CKyModelFiler.h"
#include "kyobjects/CKyNativeImageProgress.h"
#include "kyobjects/CKyView.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstring>

namespace fs = std::filesystem;
using farmtest::Section;

namespace {

// A document with one textured triangle, one instance of it, two materials and a light.
struct Scene {
    // The order matters because later calls refer to earlier ones by index. "Walls" becomes layer
    // 1 after the built-in layer "0", and Brick and Glass become materials 0 and 1, so the mesh's
    // layer 1 and material 1 mean Walls and Glass.
    Scene()
    {
        doc.SetName(u"Court");
        doc.SetEngine(CKyDoc::kEnginePathTracer);
        doc.SetMaxPass(33);
        doc.AddLayer(u"Walls");
        CKyMaterial brick;
        brick.SetName(u"Brick", 1);
        doc.NewMaterial(brick);
        CKyMaterial glass;
        glass.SetName(u"Glass", 1);
        doc.NewMaterial(glass);
        CKyMesh* mesh = doc.NewMesh();
        mesh->Begin(CKyMesh::kTriangles, 3, 1, CKyMesh::kDoubleSided, 1);
        mesh->SetName(u"wall");
        mesh->SetMaterial(1, CKyMesh::kFromNow);
        for (int i = 0; i < 3; ++i) {
            // Vertices are (0, 0), (1, 1) and (2, 4) in x and y. The uneven y values let the byte
            // check tell one vertex from another.
            mesh->AddVertex(float(i), float(i * i), 0.5f, 0, 0, 0, 0);
            mesh->SetTexCoord(i, 0.25f * float(i), 0.5f);
        }
        const int faces[3] = {0, 1, 2};
        mesh->AddFaces(1, faces);
        mesh->End();
        // The translation sits in elements 12 to 14, here (4, 5, 6); the instance check reads
        // element 13 back as 5.
        const float shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
        doc.NewInstance(mesh, shift);
        doc.Prep();
        CKyLight lamp;
        lamp.SetName(u"Lamp");
        lamp.SetFlux(1234.5f);
        doc.AddLight(lamp);
        view.SetResolutionType(CKyView::kResolutionPixels);
        view.SetPixelRes(320, 240);
        view.SetBrightness(0.25f);
        const float eye[3] = {1, 2, 3}, target[3] = {0, 0, 0}, up[3] = {0, 0, 1};
        view.SetPerspectiveCamera(eye, target, up, 0.6f, CKyView::kCameraTarget);
    }
    CKyDoc doc;
    // Takes the address of doc, so doc has to stay declared above it: members are constructed in
    // declaration order and destroyed in reverse.
    CKyView view{&doc};
};

// Uses EXPECT because gtest's ASSERT macros cannot return from a function with a result. A failed
// parse therefore still hands back whatever was collected, and callers must check the size before
// indexing. magic must point to 8 readable bytes, which is why the view magic spells out its
// trailing NUL.
std::vector<Section> sectionsOf(const std::string& bytes, const char* magic)
{
    std::string m;
    std::uint32_t version = 0;
    std::vector<Section> sections;
    EXPECT_TRUE(farmtest::parse(bytes, m, version, sections));
    EXPECT_EQ(m, std::string(magic, 8));
    EXPECT_EQ(version, 1u);
    for (const Section& s : sections)
        EXPECT_TRUE(s.checksumOk) << s.tag;
    return sections;
}

float floatAt(const std::string& payload, std::size_t at)
{
    float f = 0;
    std::uint32_t bits = static_cast<std::uint32_t>(farmtest::le(payload, at, 4));
    // Copying the bits avoids reading an unaligned float straight out of the string.
    std::memcpy(&f, &bits, 4);
    return f;
}

class CancelAtStart : public CKyNativeImageProgress {
public:
    // Answers 0 to the kStarted action and 1 to any other, so a write that asks at its start is
    // told to stop there.
    int Update(int action, float) override { return action == kStarted ? 0 : 1; }
};

}  // namespace

TEST(ModelFiler, AModelHoldsTheSceneTheCameraAndEveryMesh)
{
    Scene s;
    CKyModelFiler filer(&s.doc);
    const std::vector<Section> sections = sectionsOf(filer.ModelBytes(&s.view), "ZEMMODEL");
    ASSERT_EQ(sections.size(), 4u);
    EXPECT_EQ(sections[0].tag, "SCNX");
    EXPECT_EQ(sections[1].tag, "VIEW");
    EXPECT_EQ(sections[2].tag, "MESH");
    EXPECT_EQ(sections[3].tag, "INST");

    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_buffer(sections[0].payload.data(), sections[0].payload.size()));
    const pugi::xml_node root = xml.child("ZemModel");
    EXPECT_STREQ(root.child("Settings").attribute("name").value(), "Court");
    EXPECT_EQ(root.child("Settings").attribute("engine").as_int(), CKyDoc::kEnginePathTracer);
    EXPECT_EQ(root.child("Settings").attribute("maxPass").as_int(), 33);
    EXPECT_TRUE(root.child("ZemLighting"));
    std::vector<std::string> materials;
    for (pugi::xml_node m : root.child("Materials").children("KyMaterial"))
        materials.push_back(m.attribute("name").value());
    EXPECT_EQ(materials, (std::vector<std::string>{"Brick", "Glass"}));
    EXPECT_STREQ(root.child("Lights").child("Light").attribute("name").value(), "Lamp");
    EXPECT_FLOAT_EQ(root.child("Lights").child("Light").attribute("flux").as_float(), 1234.5f);
    std::vector<std::string> layers;
    for (pugi::xml_node l : root.child("Layers").children("Layer"))
        layers.push_back(l.attribute("name").value());
    EXPECT_EQ(layers, (std::vector<std::string>{"0", "Walls"}));

    // The model's camera is the view file's.
    const std::vector<Section> view = sectionsOf(CKyModelFiler::ViewBytes(s.view), "ZEMVIEW\0");
    ASSERT_EQ(view.size(), 1u);
    EXPECT_EQ(view[0].payload, sections[1].payload);
    // The eye follows one 4-byte word, so x is at 4, y at 8 and z at 12.
    EXPECT_FLOAT_EQ(floatAt(view[0].payload, 4), 1.0f);   // eye x
    EXPECT_FLOAT_EQ(floatAt(view[0].payload, 12), 3.0f);  // eye z

    // Mesh: flags, layer, name, 12 property words and tessellation, counts, then the arrays.
    const std::string& mesh = sections[2].payload;
    EXPECT_EQ(farmtest::le(mesh, 0, 4), std::uint64_t(CKyMesh::kDoubleSided));
    EXPECT_EQ(farmtest::le(mesh, 4, 4), 1u);
    EXPECT_EQ(mesh.substr(12, 4), "wall");
    // The name starts at 12, after flags, layer and name length. "wall" takes 4 bytes, so the 13
    // words start at 16 and the counts at 16 + 52 = 68.
    const std::size_t counts = 16 + 13 * 4;
    EXPECT_EQ(farmtest::le(mesh, counts, 4), 3u);
    EXPECT_EQ(farmtest::le(mesh, counts + 4, 4), 1u);
    EXPECT_EQ(mesh[counts + 8], 1);
    // Two 4-byte counts and a single byte put the arrays at 77, which is not a multiple of 4.
    const std::size_t arrays = counts + 9;
    EXPECT_FLOAT_EQ(floatAt(mesh, arrays + 4 * (3 * 2 + 1)), 4.0f);  // y of vertex 2
    // Three vertices give 9 position, 9 normal and 6 texture floats; one face gives 3 indices and
    // 1 material. That is 28 words, so the payload is 77 + 112 = 189 bytes.
    EXPECT_EQ(mesh.size(), arrays + 4 * (9 + 9 + 6 + 3 + 1));
    EXPECT_EQ(farmtest::le(mesh, mesh.size() - 4, 4), 1u);  // the face's material

    const std::string& inst = sections[3].payload;
    // An instance count, then a mesh index and a 16-float matrix for the single instance.
    ASSERT_EQ(inst.size(), 4u + 4u + 64u);
    EXPECT_EQ(farmtest::le(inst, 0, 4), 1u);
    EXPECT_EQ(farmtest::le(inst, 4, 4), 0u);
    EXPECT_FLOAT_EQ(floatAt(inst, 8 + 4 * 13), 5.0f);
}

TEST(ModelFiler, ExportCarriesThePicturesOfLinkedMaps)
{
    const fs::path folder = zem::test::makeTempFolder("export");
    ASSERT_TRUE(kytest::writePicture(folder / "tile.png", 4, 4, 3, [](int x, int y, int c) { return std::uint8_t(x * 40 + y * 10 + c); }));
    CKyDoc doc;
    CKyMaterialImage map;
    ASSERT_GT(map.Load(kytest::u16(folder / "tile.png").c_str()), 0);
    CKyMaterial tiled;
    tiled.SetImage(0, &map);
    doc.NewMaterial(tiled);
    // Off runs before on with the same document; the Map element is expected both times, its
    // Picture child just when the switch is 1.
    for (int exportSwitch : {0, 1}) {
        SCOPED_TRACE(exportSwitch);
        CKyModelFiler filer(&doc);
        filer.m_bExport = exportSwitch;
        const std::vector<Section> sections = sectionsOf(filer.ModelBytes(nullptr), "ZEMMODEL");
        ASSERT_FALSE(sections.empty());
        pugi::xml_document xml;
        ASSERT_TRUE(xml.load_buffer(sections[0].payload.data(), sections[0].payload.size()));
        const pugi::xml_node leafMap = xml.child("ZemModel").child("Materials").child("KyMaterial").child("Leaf").child("Map");
        ASSERT_TRUE(leafMap);
        EXPECT_EQ(bool(leafMap.child("Picture")), exportSwitch == 1);
    }
    // The document's own material is not changed by exporting.
    EXPECT_EQ(doc.Material(0)->Image(0)->Embedded(), 0);
}

TEST(ModelFiler, WritesReplaceTheTargetOnlyWhenComplete)
{
    const fs::path folder = zem::test::makeTempFolder("write");
    Scene s;
    const fs::path target = folder / "court.ZemModel";
    {
        // The temporary stream closes at the end of the statement, so the old content is on disk
        // before the filer touches the file.
        std::ofstream(target) << "previous";
    }
    CKyModelFiler filer(&s.doc);
    CancelAtStart cancel;
    EXPECT_EQ(filer.Write(kytest::u16(target).c_str(), &s.view, &cancel), 0);
    EXPECT_EQ(farmtest::readAll(target), "previous");
    EXPECT_EQ(filer.Write(kytest::u16(target).c_str(), &s.view, nullptr), 1);
    EXPECT_EQ(farmtest::readAll(target), filer.ModelBytes(&s.view));
    // Neither the cancelled nor the finished write may leave a helper file beside the target.
    EXPECT_EQ(farmtest::entries(folder), (std::set<std::string>{"court.ZemModel"}));
    EXPECT_EQ(filer.Write(kytest::u16(folder / "missing" / "x.ZemModel").c_str(), &s.view, nullptr), 0);
    EXPECT_NE(filer.LastError().find("cannot write"), std::string::npos);
}
