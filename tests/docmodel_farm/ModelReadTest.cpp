// Reading model and view files back: what was written comes back whole, and a broken file is
// refused with a reason while the document and the view stay as they were.
#include "docmodel/MaterialFixtures.h"
#include "docmodel_farm/FarmFixtures.h"
#include "support/TestEnvironment.h"

#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyLight.h"
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyMaterialImage.h"
#include "kyobjects/CKyModelFiler.h"
#include "kyobjects/CKyView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace fs = std::filesystem;
using farmtest::Section;

namespace {

// A scene that sets something in every part of a model: settings, hybrid record, layers,
// lighting and sun, two materials (one with a picture map), a light, a textured mesh with two
// face materials, a prototype drawn twice through instances, and a camera.
struct RichScene {
    // The folder must exist already, because the constructor writes the picture for the material
    // map into it.
    explicit RichScene(const fs::path& folder)
    {
        doc.SetName(u"Atrium");
        doc.SetEngine(CKyDoc::kEngineHybrid);
        doc.SetMaxPass(17);
        doc.SetMaxThreads(3);
        doc.SetIndirectClamp(25.0f);
        doc.m_RenderFlags = CKyDoc::kUseMaterials | CKyDoc::kNoPlants;
        doc.m_FrameNumber = 4;
        CKyHybridControl hybrid;
        hybrid.m_nSkyDirect = 9;
        hybrid.m_PhotonsAlpha = 0.5f;
        doc.SetHybridControl(hybrid);
        doc.EnableFog(1);
        doc.SetFogDensity(0.25f);
        doc.Sun()->SetIntensity(2.5f);
        // The index returned here is the layer the wall is placed on below. In this document it is
        // 1, after the layer "0" that is there from the start.
        const int walls = doc.AddLayer(u"Walls");

        CKyMaterial plaster;
        plaster.SetName(u"Plaster", 1);
        plaster.SetColor(0.9f, 0.2f, 0.1f);
        doc.NewMaterial(plaster);
        // The formula gives each pixel and channel its own value, so swapped pixels would show.
        // The largest is 3 * 50 + 3 * 9 + 2 = 179, which fits in a byte.
        EXPECT_TRUE(kytest::writePicture(folder / "tile.png", 4, 4, 3, [](int x, int y, int c) { return std::uint8_t(x * 50 + y * 9 + c); }));
        CKyMaterialImage map;
        EXPECT_GT(map.Load(kytest::u16(folder / "tile.png").c_str()), 0);
        CKyMaterial tiled;
        tiled.SetName(u"Tiles", 1);
        tiled.SetImage(0, &map);
        // Added second, so its index is 1, the material that the round trip test asks for its
        // picture.
        doc.NewMaterial(tiled);

        CKyLight lamp;
        lamp.SetName(u"Pendant");
        lamp.SetGeometry(CKyLight::kSphere);
        lamp.SetDistribution(CKyLight::kSpot);
        lamp.SetFlux(777.0f);
        lamp.SetChannel(3);
        const float at[3] = {1, 2, 2.5f};
        lamp.SetPosition(at);
        doc.AddLight(lamp);

        CKyMesh* wall = doc.NewMesh();
        // Room for 4 vertices and 2 triangles, exactly what is added below. The byte offsets used
        // by the broken file cases rely on these sizes.
        wall->Begin(CKyMesh::kTriangles, 4, 2, CKyMesh::kDoubleSided, walls);
        wall->SetName(u"north wall");
        wall->ObjectProps().m_Thin = 1;
        wall->ObjectProps().m_Tesselation = 2.5f;
        const float corners[4][2] = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
        for (int i = 0; i < 4; ++i) {
            // The two corner values are x and z; y stays 5, so the wall stands upright in the
            // plane y = 5 with its normal facing -y.
            wall->AddVertex(corners[i][0], 5.0f, corners[i][1], 0, -1, 0, CKyMesh::kVertexNormal);
            // Dividing by the width 4 and the height 3 stretches the texture exactly once over the
            // wall, from 0 to 1 in both directions.
            wall->SetTexCoord(i, corners[i][0] / 4, corners[i][1] / 3);
        }
        const int first[3] = {0, 1, 2}, second[3] = {0, 2, 3};
        // The material holds for faces added from here on, so each SetMaterial must come before
        // its AddFaces. The first triangle gets material 0 and the second material 1.
        wall->SetMaterial(0, CKyMesh::kFromNow);
        wall->AddFaces(1, first);
        wall->SetMaterial(1, CKyMesh::kFromNow);
        wall->AddFaces(1, second);
        wall->End();

        CKyMesh* stool = doc.NewMesh();
        stool->Begin(CKyMesh::kTriangles, 0, 0, CKyMesh::kPrototype, 0);
        stool->AddSphere(0, 0, 0.4f, 0.3f);
        stool->End();
        // The translation is in elements 12 to 14, so the first stool stands at (1, 1, 0).
        // Changing element 12 to 3 puts the second at (3, 1, 0).
        float place[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1};
        doc.NewInstance(stool, place);
        place[12] = 3;
        doc.NewInstance(stool, place);
        doc.Prep();

        view.SetResolutionType(CKyView::kResolutionPixels);
        view.SetPixelRes(64, 48);
        view.SetResolution(64, 48);
        view.SetBrightness(0.3f);
        view.SetDepthOfField(2.0f);
        view.SetUseRegion(1);
        view.SetRegion(0.1f, 0.9f, 0.2f, 0.8f);
        // Channel 3 is the channel given to the lamp above.
        view.SetChannelMultiplier(3, 0.5f);
        view.SetBgImage(u"sky.png");
        const float eye[3] = {2, -4, 1.6f}, target[3] = {2, 5, 1.5f}, up[3] = {0, 0, 1};
        view.SetPerspectiveCamera(eye, target, up, 0.9f, CKyView::kCameraTarget);
    }
    std::string bytes() const
    {
        // The filer takes a pointer to a non-const document although it only writes here, hence
        // the cast.
        CKyModelFiler filer(const_cast<CKyDoc*>(&doc));
        // Files to be compared must be made with the same setting; the round trip test sets it on
        // its own filer too.
        filer.m_bExport = 1;
        return filer.ModelBytes(&view);
    }
    // Members are initialised in the order they are declared, so the document must stand before
    // the view that takes its address.
    CKyDoc doc;
    CKyView view{&doc};
};

// A document and view that already hold something, to show what a refused read leaves.
struct Target {
    Target()
    {
        doc.SetName(u"Before");
        doc.SetMaxPass(5);
        CKyMesh* m = doc.NewMesh();
        m->Begin(CKyMesh::kTriangles, 0, 0, 0, 0);
        m->AddSphere(0, 0, 0, 1.0f);
        m->End();
        doc.Prep();
        view.SetPixelRes(10, 10);
    }
    // Joins the model bytes and the view bytes into one snapshot. Equal strings before and after a
    // read mean that nothing these files record has changed.
    std::string state() const
    {
        CKyModelFiler filer(const_cast<CKyDoc*>(&doc));
        return filer.ModelBytes(&view) + CKyModelFiler::ViewBytes(view);
    }
    CKyDoc doc;
    CKyView view{&doc};
};

// Puts a container together again from (possibly changed) sections, with good checksums.
std::string container(const char* magic, std::uint32_t version, const std::vector<Section>& sections)
{
    // Takes exactly 8 bytes whatever they are, so the magic of a view file keeps its closing zero
    // byte. The pointer must lead to at least 8 bytes.
    std::string out(magic, 8);
    auto le = [&out](std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    le(version, 4);
    le(sections.size(), 4);
    for (const Section& s : sections) {
        out += s.tag;
        le(s.payload.size(), 8);
        out += s.payload;
        // Computed from the payload as it is now. A deliberately changed section therefore passes
        // the checksum test and reaches the check its case is about.
        le(farmtest::fnv1a(s.payload), 4);
    }
    return out;
}

std::vector<Section> split(const std::string& bytes);

// Compares two model or view files section by section, naming the first difference (the files
// are too large to print). Mesh sections may differ in the last bits of their floats: normals
// are normalised again when a mesh is built.
void expectSameFile(const std::string& actual, const std::string& expected)
{
    const std::vector<Section> a = split(actual), e = split(expected);
    ASSERT_EQ(a.size(), e.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE("section " + std::to_string(i) + " (" + a[i].tag + ")");
        EXPECT_EQ(a[i].tag, e[i].tag);
        // Equal sizes are required before going on, as every offset below is used on both
        // payloads.
        ASSERT_EQ(a[i].payload.size(), e[i].payload.size());
        // A mesh's arrays follow its flags, layer, name, 13 property words and counts.
        const bool mesh = a[i].tag == "MESH";
        // The name length is at byte 8, after flags and layer. For "north wall" the arrays start
        // at 12 + 10 + 52 + 9 = 83. For other sections this is the whole payload, so they must
        // match byte for byte and the loop below does not run.
        const std::size_t arrays = mesh ? 12 + farmtest::le(e[i].payload, 8, 4) + 13 * 4 + 9 : a[i].payload.size();
        if (a[i].payload.compare(0, arrays, e[i].payload, 0, arrays) != 0) {
            ADD_FAILURE() << "differs before byte " << arrays;
            continue;
        }
        for (std::size_t at = arrays; at < a[i].payload.size(); at += 4) {
            const std::string wa = a[i].payload.substr(at, 4), we = e[i].payload.substr(at, 4);
            if (wa == we)
                continue;
            // The words are copied out because they need not be aligned: an offset such as 83 is
            // no multiple of 4. Starting from 0 keeps the values defined if a last piece is
            // shorter than 4 bytes.
            float fa = 0, fe = 0;
            std::memcpy(&fa, wa.data(), wa.size());
            std::memcpy(&fe, we.data(), we.size());
            // The allowance is a millionth of the larger value. Index words go through the same
            // test, but small whole numbers read as floats are so tiny and so far apart in
            // proportion that a wrong index still fails.
            const bool close = mesh && wa.size() == 4 && std::abs(fa - fe) <= 1e-6f * std::max(std::abs(fa), std::abs(fe));
            if (!close) {
                // Shows up to 40 bytes before the difference and 100 in total. The test against 40
                // stops the unsigned offset from wrapping round near the start.
                ADD_FAILURE() << "differs at byte " << at << ": read back \"" << a[i].payload.substr(at > 40 ? at - 40 : 0, 100)
                              << "\"\nwritten \"" << e[i].payload.substr(at > 40 ? at - 40 : 0, 100) << "\"";
                // One report per section is enough; a shifted payload would otherwise report
                // nearly every word.
                break;
            }
        }
    }
}

std::vector<Section> split(const std::string& bytes)
{
    std::string magic;
    std::uint32_t version = 0;
    std::vector<Section> sections;
    // A file that does not add up is recorded as a failure, yet the sections read so far are
    // returned. Callers that index into the result should check its size first.
    EXPECT_TRUE(farmtest::parse(bytes, magic, version, sections));
    return sections;
}

// Overwrites 4 bytes in place, lowest byte first, so the payload keeps its length. The offset must
// leave room for all 4.
void putU32(std::string& s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
}

void putFloat(std::string& s, std::size_t at, float f)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    putU32(s, at, bits);
}

// Byte offsets inside a mesh payload of the scene's first mesh ("north wall", 10 bytes).
constexpr std::size_t kWallCounts = 4 + 4 + 4 + 10 + 13 * 4;
// The counts take 9 bytes, with the vertices in the first 4 and the faces in the next 4, so the
// arrays start at 74 + 9 = 83.
constexpr std::size_t kWallArrays = kWallCounts + 9;
// Each of the 4 vertices has 3 + 3 + 2 floats. That is 32 floats or 128 bytes, so the face indices
// start at 83 + 128 = 211.
constexpr std::size_t kWallIndices = kWallArrays + 4 * (4 * 3 + 4 * 3 + 4 * 2);

}  // namespace

TEST(ModelRead, AModelReadBackWritesTheSameBytes)
{
    const fs::path folder = zem::test::makeTempFolder("roundtrip");
    RichScene scene(folder);
    const std::string written = scene.bytes();
    // The picture travels inside the model: the original file is gone when it is read.
    fs::remove(folder / "tile.png");

    CKyDoc doc;
    CKyView view(&doc);
    CKyModelFiler reader(&doc);
    ASSERT_EQ(reader.ReadBytes(written, &view), 1) << reader.LastError();
    EXPECT_TRUE(reader.LastError().empty());
    // A new filer writes the document that was just read. If reading lost or altered a recorded
    // value, the second file would differ from the first.
    CKyModelFiler again(&doc);
    again.m_bExport = 1;
    expectSameFile(again.ModelBytes(&view), written);

    EXPECT_EQ(doc.GetName(), u"Atrium");
    EXPECT_EQ(doc.Engine(), CKyDoc::kEngineHybrid);
    EXPECT_FLOAT_EQ(doc.IndirectClamp(), 25.0f);
    EXPECT_EQ(doc.NumMeshes(), 2);
    EXPECT_EQ(doc.Instances().size(), 2u);
    // Compared with the source scene, so the number of triangles in a sphere is not written into
    // the test.
    EXPECT_EQ(doc.NumApparentFaces(), scene.doc.NumApparentFaces());
    EXPECT_EQ(doc.LayerName(doc.Mesh(0)->Layer()), u"Walls");
    EXPECT_EQ(doc.Mesh(0)->FaceMaterials(), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(doc.IsFogEnabled(), 1);
    EXPECT_FLOAT_EQ(doc.Sun()->Intensity(), 2.5f);
    ASSERT_EQ(doc.NumLights(), 1);
    EXPECT_FLOAT_EQ(doc.Light(0)->Flux(), 777.0f);
    // The picture's pixels come from the model itself.
    EXPECT_EQ(doc.LoadAllMaterials(), 0);
    ASSERT_NE(doc.Material(1)->Image(0), nullptr);
    int w = 0, h = 0;
    view.Resolution(w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_EQ(view.UseRegion(), 1);
}

TEST(ModelRead, ReadingReplacesTheSceneAndKeepsLayersByName)
{
    const fs::path folder = zem::test::makeTempFolder("replace");
    RichScene scene(folder);
    const fs::path file = folder / "atrium.ZemModel";
    CKyModelFiler writer(&scene.doc);
    ASSERT_EQ(writer.Write(kytest::u16(file).c_str(), &scene.view, nullptr), 1);

    Target t;
    t.doc.AddLayer(u"Furniture");
    // A material that was there before the read; the count of 2 below shows that it was replaced
    // and not added to.
    t.doc.NewMaterial(CKyMaterial());
    CKyModelFiler reader(&t.doc);
    ASSERT_EQ(reader.Read(kytest::u16(file).c_str(), &t.view), 1) << reader.LastError();
    EXPECT_EQ(t.doc.GetName(), u"Atrium");
    EXPECT_EQ(t.doc.NumMeshes(), 2);
    EXPECT_EQ(t.doc.NumMaterials(), 2);
    // Layers "0" and "Furniture" stay; "Walls" is added and the wall lies on it.
    EXPECT_EQ(t.doc.NumLayers(), 3);
    EXPECT_EQ(t.doc.LayerName(1), u"Furniture");
    // In the file the wall lies on layer 1, but here index 1 is "Furniture". The reader must
    // translate layers by name; copying the index would put the wall on the wrong layer.
    EXPECT_EQ(t.doc.LayerName(t.doc.Mesh(0)->Layer()), u"Walls");
    EXPECT_EQ(reader.Read(kytest::u16(folder / "none.ZemModel").c_str(), &t.view), 0);
    EXPECT_NE(reader.LastError().find("cannot open"), std::string::npos);
}

TEST(ModelRead, ABrokenModelIsRefusedAndNothingChanges)
{
    const fs::path folder = zem::test::makeTempFolder("broken");
    RichScene scene(folder);
    const std::string good = scene.bytes();
    const std::vector<Section> sections = split(good);
    // The cases below address sections by position: 0 is the scene XML, 1 the camera, 2 the wall,
    // 3 the stool and 4 the instances.
    ASSERT_EQ(sections.size(), 5u);  // scene, camera, two meshes, instances
    // Applies one change to a copy of the sound sections and packs it up with fresh checksums, so
    // the sections themselves stay unchanged for the next case.
    const auto changed = [&](const std::function<void(std::vector<Section>&)>& change) {
        std::vector<Section> s = sections;
        change(s);
        return container("ZEMMODEL", 1, s);
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    std::string flipped = good;
    // Flips one bit in the middle and leaves the stored checksum alone, unlike the changes made
    // through changed().
    flipped[good.size() / 2] ^= 0x20;
    std::string hugeCount = good;
    // Byte 12 of the header holds the section count. A count this large must be refused by
    // comparing it with the file size, not by trying to read that many sections.
    putU32(hugeCount, 12, 1000000);
    // The edits go just past a limit: 5 vertices or 3 faces where the wall has 4 and 2, vertex 4
    // where the last is 3, material 2 or mesh 2 where the last is 1. Cutting at 22 bytes leaves
    // the 16-byte header, a tag and 2 of the 8 length bytes.
    const std::vector<Case> cases = {
        {"empty", "", "not a Zem model"},
        {"cut in the header", good.substr(0, 12), "truncated"},
        {"cut in the first section", good.substr(0, 40), "truncated"},
        {"cut in the first section's length", good.substr(0, 22), "truncated"},
        {"cut in the middle", good.substr(0, good.size() / 2), "truncated"},
        {"cut before the last checksum", good.substr(0, good.size() - 2), "truncated"},
        {"bytes after the end", good + "x", "follow the last section"},
        {"a view file", CKyModelFiler::ViewBytes(scene.view), "not a model"},
        {"another version", container("ZEMMODEL", 2, sections), "version 2"},
        {"a section count the file cannot hold", hugeCount, "section count"},
        {"a flipped byte", flipped, "checksum"},
        {"no instance section", changed([](auto& s) { s.pop_back(); }), "sections are not"},
        {"scene not XML", changed([](auto& s) { s[0].payload = "<ZemModel"; }), "not well-formed"},
        {"scene of another kind", changed([](auto& s) { s[0].payload = "<Other/>"; }), "not a Zem model"},
        {"scene without settings",
         changed([](auto& s) {
             const std::size_t at = s[0].payload.find("<Settings");
             s[0].payload.replace(at, 9, "<Setting_");
         }),
         "no Settings"},
        {"a malformed number",
         changed([](auto& s) {
             // Each text replacement is as long as what it replaces. If the searched text were
             // absent, find would give npos and replace would throw, so a changed file format
             // cannot turn the case into a silent pass.
             const std::size_t at = s[0].payload.find("maxPass=\"17\"");
             s[0].payload.replace(at, 12, "maxPass=\"1x\"");
         }),
         "maxPass"},
        {"a negative clamp",
         changed([](auto& s) {
             const std::size_t at = s[0].payload.find("indirectClamp=\"25\"");
             s[0].payload.replace(at, 18, "indirectClamp=\"-2\"");
         }),
         "indirectClamp"},
        {"a broken material",
         changed([](auto& s) {
             // The search hits the first material in the scene, and the reason calls it material
             // 1, so messages count materials from 1.
             const std::size_t at = s[0].payload.find("<KyMaterial version=\"1\"");
             s[0].payload.replace(at, 23, "<KyMaterial version=\"9\"");
         }),
         "material 1"},
        {"a light of unknown geometry",
         changed([](auto& s) {
             const std::size_t at = s[0].payload.find("geometry=\"2\"");
             s[0].payload.replace(at, 12, "geometry=\"0\"");
         }),
         "geometry"},
        {"a camera cut short", changed([](auto& s) { s[1].payload.resize(s[1].payload.size() - 3); }), "camera section is truncated"},
        {"a camera looking nowhere",
         changed([](auto& s) {
             // The direction fills bytes 16 to 27, right after the eye at bytes 4 to 15. All zeros
             // give no direction to look in.
             for (int i = 0; i < 3; ++i)
                 putFloat(s[1].payload, 16 + 4 * static_cast<std::size_t>(i), 0.0f);
         }),
         "direction"},
        {"a camera with a NaN eye", changed([](auto& s) { putFloat(s[1].payload, 4, std::nanf("")); }), "finite"},
        {"more vertices than the mesh holds", changed([](auto& s) { putU32(s[2].payload, kWallCounts, 5); }), "do not match"},
        {"more faces than the mesh holds", changed([](auto& s) { putU32(s[2].payload, kWallCounts + 4, 3); }), "do not match"},
        {"a face using a vertex that does not exist", changed([](auto& s) { putU32(s[2].payload, kWallIndices + 4, 4); }),
         "uses vertex 4"},
        {"a face using a material that does not exist",
         changed([](auto& s) { putU32(s[2].payload, s[2].payload.size() - 4, 2); }), "uses material 2"},
        {"a mesh on a layer that does not exist", changed([](auto& s) { putU32(s[2].payload, 4, 7); }), "layer 7"},
        {"a mesh with an infinite vertex", changed([](auto& s) { putFloat(s[2].payload, kWallArrays, INFINITY); }), "finite"},
        {"an instance count too high", changed([](auto& s) { putU32(s[4].payload, 0, 3); }), "count does not match"},
        {"an instance of a mesh that does not exist", changed([](auto& s) { putU32(s[4].payload, 4, 2); }),
         "mesh that does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new target, so a change let through by one case cannot hide in
        // the snapshot of the next.
        Target t;
        const std::string before = t.state();
        CKyModelFiler reader(&t.doc);
        EXPECT_EQ(reader.ReadBytes(c.bytes, &t.view), 0);
        EXPECT_NE(reader.LastError().find(c.reason), std::string::npos) << reader.LastError();
        // Several cases fail only in a late section, after the scene XML and camera were found
        // sound. The reader may therefore touch the document and the view only once the whole file
        // has passed.
        EXPECT_EQ(t.state(), before);
    }
    // The table's changes are of the right bytes: unchanged sections read.
    Target t;
    CKyModelFiler reader(&t.doc);
    EXPECT_EQ(reader.ReadBytes(changed([](auto&) {}), &t.view), 1) << reader.LastError();
}

TEST(ModelRead, EveryCutOfAModelIsRefused)
{
    Target source;
    const std::string good = CKyModelFiler(&source.doc).ModelBytes(&source.view);
    // The step grows with the length: 0 to 7 one by one, then 9, 11, 13, 15, 18 and so on. The
    // header is tried densely and the rest in a reasonable number of steps; the full length is
    // never reached, so every try is a real cut.
    for (std::size_t length = 0; length < good.size(); length += 1 + length / 7) {
        CKyDoc doc;
        CKyModelFiler reader(&doc);
        // No view is passed here, so the refusal must also work for a caller that reads only the
        // document.
        EXPECT_EQ(reader.ReadBytes(good.substr(0, length), nullptr), 0) << length;
        EXPECT_EQ(doc.NumMeshes(), 0) << length;
    }
}

TEST(ModelRead, AViewFileSetsTheCameraAndABrokenOneIsRefused)
{
    const fs::path folder = zem::test::makeTempFolder("view");
    RichScene scene(folder);
    const std::string good = CKyModelFiler::ViewBytes(scene.view);
    const fs::path file = folder / "000001.ZemView";
    ASSERT_EQ(CKyModelFiler::WriteView(kytest::u16(file).c_str(), &scene.view), 1);
    CKyDoc doc;
    CKyView view(&doc);
    // Set before the read to show that a view file does not carry the tone lock and that reading
    // one leaves the lock as it was.
    view.LockToneOp(1);
    std::string error;
    ASSERT_EQ(CKyModelFiler::ReadView(kytest::u16(file).c_str(), &view, &error), 1) << error;
    EXPECT_EQ(CKyModelFiler::ViewBytes(view), good);
    EXPECT_EQ(view.ToneLocked(), 1);

    const std::vector<Section> sections = split(good);
    std::vector<Section> two = sections;
    two.push_back(sections[0]);
    std::vector<Section> longer = sections;
    // Whole extra words at the end are refused too, so a camera section may not be longer than the
    // reader knows.
    longer[0].payload += "abcd";
    std::vector<Section> smallImage = sections;
    // The offset comes to 4 + 36 + 12 + 4 = 56, and the 0 written there makes the image 0 pixels
    // wide.
    putU32(smallImage[0].payload, 4 + 36 + 12 + 4, 0);  // width, after the resolution type
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // The explicit length 8 makes the zero byte part of the magic. The temporary string lives
    // until container() has returned, so the pointer stays good for the call.
    const std::vector<Case> cases = {
        {"empty", "", "not a Zem view"},
        {"cut", good.substr(0, good.size() - 5), "truncated"},
        {"a model", CKyModelFiler(&doc).ModelBytes(&view), "not a view"},
        {"another version", container(std::string("ZEMVIEW\0", 8).c_str(), 7, sections), "version 7"},
        {"two cameras", container(std::string("ZEMVIEW\0", 8).c_str(), 1, two), "exactly one camera"},
        {"a longer camera", container(std::string("ZEMVIEW\0", 8).c_str(), 1, longer), "longer than a camera"},
        {"an image 0 pixels wide", container(std::string("ZEMVIEW\0", 8).c_str(), 1, smallImage), "image size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKyView target(&doc);
        // The untouched view is recorded for comparison, as a refused file must not set even part
        // of the camera.
        const std::string before = CKyModelFiler::ViewBytes(target);
        EXPECT_EQ(CKyModelFiler::ReadViewBytes(c.bytes, &target, &error), 0);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(CKyModelFiler::ViewBytes(target), before);
    }
}

TEST(ModelRead, AViewsLensShiftTravelsAndOlderViewsReadWithout)
{
    CKyDoc doc;
    CKyView shifted(&doc);
    shifted.SetVerticalShift(0.36f);
    const std::string good = CKyModelFiler::ViewBytes(shifted);
    std::vector<Section> older = split(good);
    // The shift is the last 4 bytes of the camera section. Dropping them gives the shorter layout
    // that must still be accepted.
    older[0].payload.resize(older[0].payload.size() - 4);
    std::vector<Section> wild = split(good);
    const float huge = 1e6f;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &huge, 4);
    // 1e6 is finite, so it has to be refused for its range and not by a check for infinite values.
    putU32(wild[0].payload, wild[0].payload.size() - 4, bits);
    struct Case {
        const char* name;
        std::string bytes;
        int result;
        float shift;
    };
    const std::vector<Case> cases = {
        {"with its shift", good, 1, 0.36f},
        {"written before views had one", container(std::string("ZEMVIEW\0", 8).c_str(), 1, older), 1, 0.0f},
        {"a shift out of range", container(std::string("ZEMVIEW\0", 8).c_str(), 1, wild), 0, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKyView target(&doc);
        // The preset 0.5 tells the three outcomes apart: a good file replaces it with 0.36, a file
        // without the field resets it to 0, and a refused file leaves it at 0.5.
        target.SetVerticalShift(0.5f);
        std::string error;
        EXPECT_EQ(CKyModelFiler::ReadViewBytes(c.bytes, &target, &error), c.result) << error;
        // An exact comparison is right here, because the float's bits are stored and read back
        // without any arithmetic.
        EXPECT_EQ(target.VerticalShift(), c.shift);
    }
}
