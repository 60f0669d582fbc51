/*
 * Builds one material tree with a wide spread of stored values, writes it as XML to a temporary
 * folder, reads it back and compares the two. Fixture makes the pictures and the tree;
 * expectEveryValue then walks a copy of the tree that was read and checks it against fixed values,
 * shared tables and the picture files. Other tests cover replacing a target, writing a subtree,
 * finding linked pictures again and embedding late. The rest feed damaged, oversized or unfamiliar
 * input to the reader and check the result code. Node calls act on the node that
 * SetMaterialTreePtr last selected, so the order of cursor moves matters throughout.
 */
#include "MaterialFixtures.h"
#include "MaterialValueTables.h"

#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyMaterialFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A linear mix of position and channel, cut to its low 8 bits, so the pictures have varied content
// and are the same on each run. Example: x = 7, y = 0, c = 0 gives 259, which wraps to 3.
std::uint8_t gradient(int x, int y, int c)
{
    return std::uint8_t((x * 37 + y * 11 + c * 71) & 0xFF);
}

// Root: blend (with an embedded blend image) of
//   first:  a leaf with every value, an embedded+linked PNG at 0 and a linked-only JPEG at 1;
//   second: a tile procedure with every procedure value over two default leaves.
struct Fixture {
    fs::path folder;
    // Kept as members because the checks compare embedded bytes and stored file names with these
    // paths, and one test deletes the JPEG.
    fs::path png, jpg, blend;
    CKyMaterial material;

    // Uses EXPECT and not ASSERT: ASSERT contains a return statement that GoogleTest does not
    // allow in a constructor. A failed step is therefore reported and building goes on.
    Fixture()
    {
        folder = zem::test::makeTempFolder("file");
        png = folder / "bricks.png";
        jpg = folder / "bump.jpg";
        blend = folder / "mask.png";
        // The Width checks in expectEveryValue rely on these sizes: 16 for the PNG, 16 for the
        // JPEG and 8 for the blend picture.
        EXPECT_TRUE(kytest::writePicture(png, 16, 8, 4, gradient));
        EXPECT_TRUE(kytest::writePicture(jpg, 16, 16, 3, gradient));
        EXPECT_TRUE(kytest::writePicture(blend, 8, 8, 1, gradient));

        CKyMaterial& m = material;
        // The last argument selects the name: 1 is the material's own, 0 the current node's. This
        // text needs XML escaping for & < > and correct conversion of an umlaut and of an emoji
        // that takes two UTF-16 units.
        m.SetName(u"Br\u00fcck \U0001F9F1 & <stone>", 1);
        m.m_EditorTemplate = CKyMaterial::kPlastic;
        m.m_PreviewGeometry = CKyMaterial::kSlab;
        m.m_PreviewScale = 0.4572f;
        m.m_PreviewEngine = 1;
        // Zero bytes in the middle and at the end show that the thumbnail is handled by its length
        // of 10 and not cut off at the first zero.
        const unsigned char thumb[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 1, 2, 3, 250, 0};
        m.SetThumbnail(thumb, int(sizeof thumb));

        // The node is created first, since the proportion, the blend image and the two children
        // that the cursor visits below belong to a blend.
        m.CreateNode(CKyMaterial::kBlend, 0);
        m.SetName(u"Mix", 0);
        m.SetProportion(0.3f);
        m.SetUseImage(1);
        CKyMaterialImage mask;
        mask.SetEmbedded(1);
        EXPECT_GT(mask.Load(kytest::u16(blend).c_str()), 0);
        // With the link off, the embedded bytes are the only source of this picture once the
        // material is read back.
        mask.SetLinked(0);
        m.SetBlendImage(&mask);

        m.SetMaterialTreePtr(CKyMaterial::kFirstChild);
        m.SetName(u"First", 0);
        kytest::setEveryLeafValue(m);
        CKyMaterialImage colour;
        colour.SetEmbedded(1);
        EXPECT_GT(colour.Load(kytest::u16(png).c_str()), 0);
        kytest::setEveryMapValue(colour);
        m.SetImage(0, &colour);
        CKyMaterialImage bump;
        // Embedding stays at its default, off, so the written file holds no bytes for this map and
        // the reader has to open the JPEG again.
        EXPECT_GT(bump.Load(kytest::u16(jpg).c_str()), 0);
        bump.SetBump(1.0f);
        bump.SetStrength(0.0f);
        m.SetImage(1, &bump);

        // kSecondChild is relative to the current node, so the cursor has to go up to the blend
        // before it can reach the blend's other child.
        m.SetMaterialTreePtr(CKyMaterial::kParent);
        m.SetMaterialTreePtr(CKyMaterial::kSecondChild);
        m.CreateNode(CKyMaterial::kTile, 0);
        kytest::setEveryProcedureValue(m);
        // Write saves from the current node downwards. Tests write this material without moving
        // the cursor, so it must be left on the root to save the whole tree.
        m.SetMaterialTreePtr(CKyMaterial::kRoot);
    }
};

// Takes the material by value, so the cursor moves below do not reach the caller's object, whose
// cursor is checked after the call. A failing ASSERT leaves only this function; the calling test
// goes on.
void expectEveryValue(CKyMaterial m, const Fixture& f)
{
    EXPECT_EQ(std::u16string(m.Name(1)), std::u16string(f.material.Name(1)));
    EXPECT_EQ(m.m_EditorTemplate, CKyMaterial::kPlastic);
    EXPECT_EQ(m.m_PreviewGeometry, CKyMaterial::kSlab);
    EXPECT_FLOAT_EQ(m.m_PreviewScale, 0.4572f);
    EXPECT_EQ(m.m_PreviewEngine, 1);
    ASSERT_EQ(m.m_ThumbnailLength, f.material.m_ThumbnailLength);
    // The thumbnails are raw pointers with a separate length. Copying both into vectors compares
    // their contents and not their addresses.
    EXPECT_EQ(std::vector<unsigned char>(m.m_pThumbnail, m.m_pThumbnail + m.m_ThumbnailLength),
        std::vector<unsigned char>(f.material.m_pThumbnail, f.material.m_pThumbnail + f.material.m_ThumbnailLength));

    m.SetMaterialTreePtr(CKyMaterial::kRoot);
    EXPECT_EQ(m.NodeType(), CKyMaterial::kBlend);
    EXPECT_EQ(std::u16string(m.Name(0)), u"Mix");
    EXPECT_FLOAT_EQ(m.Proportion(), 0.3f);
    CKyMaterialImage mask;
    ASSERT_EQ(m.BlendImage(mask), 1);
    EXPECT_EQ(mask.Linked(), 0);
    // Must stop here on null, because the next line dereferences the pointer.
    ASSERT_NE(mask.EmbeddedBytes(), nullptr);
    EXPECT_EQ(*mask.EmbeddedBytes(), kytest::fileBytes(f.blend));
    EXPECT_EQ(mask.Width(), 8);

    m.SetMaterialTreePtr(CKyMaterial::kFirstChild);
    EXPECT_EQ(std::u16string(m.Name(0)), u"First");
    // Each table row holds a getter as a member pointer, the value expected from it and a name for
    // the failure message, so a new row is checked without a change to the loop.
    for (const auto& v : kytest::leafFloats())
        EXPECT_EQ((m.*v.get)(), v.value) << v.name; // exactly: floats are written to round-trip
    for (const auto& v : kytest::leafInts())
        EXPECT_EQ((m.*v.get)(), v.value) << v.name;
    // The literals from here on repeat numbers that the shared setEvery... helpers store, so the
    // two places have to be changed together.
    float rgb[3];
    m.Color(rgb);
    EXPECT_EQ(rgb[1], 0.22f);
    m.HighlightColor(rgb);
    EXPECT_EQ(rgb[2], 0.66f);
    // Each pattern has its own numbers, so swapped slots are noticed: pattern 0 has strength -1
    // and a third scale of 0.03, pattern 1 has -2 and 0.06.
    for (int i = 0; i < CKyMaterial::kBumpPatterns; ++i) {
        EXPECT_EQ(m.BumpStrength(i), -1.0f - float(i));
        float scale[3];
        m.BumpScale(i, scale);
        EXPECT_EQ(scale[2], 0.03f * float(i + 1));
    }
    CKyMaterialImage colour;
    ASSERT_EQ(m.GetImage(colour, 0), 1);
    for (const auto& v : kytest::mapFloats())
        EXPECT_EQ((colour.*v.get)(), v.value) << v.name;
    for (const auto& v : kytest::mapInts())
        EXPECT_EQ((colour.*v.get)(), v.value) << v.name;
    colour.MaskColor(rgb);
    EXPECT_EQ(rgb[0], 0.1f);
    ASSERT_NE(colour.EmbeddedBytes(), nullptr);
    EXPECT_EQ(*colour.EmbeddedBytes(), kytest::fileBytes(f.png)) << "embedded bytes exactly";
    EXPECT_EQ(colour.Width(), 16);
    // Embedding does not replace the link: this map carries the bytes and still knows the path it
    // was loaded from.
    EXPECT_EQ(colour.Linked(), 1);
    EXPECT_EQ(colour.Embedded(), 1);
    EXPECT_EQ(std::u16string(colour.FileName()), kytest::u16(f.png));
    CKyMaterialImage bump;
    ASSERT_EQ(m.GetImage(bump, 1), 1);
    EXPECT_EQ(bump.Embedded(), 0);
    EXPECT_EQ(bump.EmbeddedBytes(), nullptr);
    EXPECT_EQ(bump.Width(), 16) << "the linked file was read again";
    EXPECT_EQ(m.HasImage(2), 0);

    m.SetMaterialTreePtr(CKyMaterial::kParent);
    m.SetMaterialTreePtr(CKyMaterial::kSecondChild);
    EXPECT_EQ(m.NodeType(), CKyMaterial::kTile);
    for (const auto& v : kytest::procedureFloats())
        EXPECT_EQ((m.*v.get)(), v.value) << v.name;
    for (const auto& v : kytest::procedureInts())
        EXPECT_EQ((m.*v.get)(), v.value) << v.name;
    float xyz[3];
    m.NodeScale(xyz);
    EXPECT_EQ(xyz[2], 0.4f);
    m.PositionVariation(xyz);
    EXPECT_EQ(xyz[2], 12.5f);
    m.ColorVariation(xyz);
    EXPECT_EQ(xyz[1], 0.2f);
    EXPECT_EQ(m.AngleLimit(0), 0.25f);
    EXPECT_EQ(m.AngleLimit(1), 1.25f);
    // NodeCount covers the whole tree even though the cursor stands on the tile: the blend, its
    // first leaf, the tile and the tile's two leaves make 5.
    EXPECT_EQ(m.NodeCount(), 5);
}

TEST(MaterialFile, EveryValueRoundTripsThroughWriteAndRead)
{
    Fixture f;
    const fs::path file = f.folder / "brick.KyMaterial";
    ASSERT_EQ(f.material.Write(kytest::u16(file).c_str(), 1), 1);
    CKyMaterial read;
    ASSERT_EQ(CKyMaterialFile::Read(kytest::u16(file).c_str(), read), CKyMaterialFile::kOk);
    expectEveryValue(read, f);
    // Comparing the full text also covers stored values that have no check of their own in
    // expectEveryValue.
    EXPECT_EQ(CKyMaterialFile::ToXml(read), CKyMaterialFile::ToXml(f.material)) << "a second write gives the same file";
    // Starting at -1 means that the 0 expected below can only come from the call. Reading must
    // leave the cursor on the root.
    int depth = -1, path = -1;
    read.GetMaterialTreePtr(depth, path);
    EXPECT_EQ(depth, 0);
}

TEST(MaterialFile, WritingReplacesTheTargetAndLeavesNoTemporaryFiles)
{
    Fixture f;
    const fs::path file = f.folder / "out.KyMaterial";
    // What stands at the target is not a material, so the Read below can succeed only if Write
    // really replaced it.
    kytest::writeText(file, "old content");
    ASSERT_EQ(f.material.Write(kytest::u16(file).c_str(), 0), 1);
    CKyMaterial read;
    ASSERT_EQ(read.Read(kytest::u16(file).c_str()), 1);
    for (const auto& entry : fs::directory_iterator(f.folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();

    // A target that cannot be replaced (a folder) and a folder that does not exist: refused,
    // nothing left behind.
    const fs::path busy = f.folder / "busy.KyMaterial";
    // The folder is not empty, so it cannot simply be removed to make room, and the entry inside
    // shows afterwards that it was left alone.
    fs::create_directories(busy / "inside");
    EXPECT_EQ(f.material.Write(kytest::u16(busy).c_str(), 0), 0);
    EXPECT_TRUE(fs::is_directory(busy / "inside"));
    EXPECT_EQ(f.material.Write(kytest::u16(f.folder / "no" / "such.KyMaterial").c_str(), 0), 0);
    for (const auto& entry : fs::directory_iterator(f.folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST(MaterialFile, WritingTheCurrentNodeWritesItsSubtree)
{
    Fixture f;
    CKyMaterial m = f.material;
    m.SetMaterialTreePtr(CKyMaterial::kSecondChild);
    // This node name becomes the material name in the written file, because the node is the root
    // there; Name(1) shows it after reading.
    m.SetName(u"Tiles", 0);
    const fs::path file = f.folder / "tiles.KyMaterial";
    ASSERT_EQ(m.Write(kytest::u16(file).c_str(), 1), 1);
    CKyMaterial read;
    ASSERT_EQ(read.Read(kytest::u16(file).c_str()), 1);
    EXPECT_EQ(read.NodeType(), CKyMaterial::kTile);
    // The tile and its two leaves. The blend above it and the blend's first leaf are not written.
    EXPECT_EQ(read.NodeCount(), 3);
    EXPECT_EQ(std::u16string(read.Name(1)), u"Tiles");
    // The editor template and the thumbnail belong to the material and not to a node, so a subtree
    // goes out without them: the fixture's kPlastic and its 10 thumbnail bytes do not come along.
    EXPECT_EQ(read.m_EditorTemplate, CKyMaterial::kAdvanced);
    EXPECT_EQ(read.m_ThumbnailLength, 0);

    // Loaded into another material's node, the subtree keeps its name.
    CKyMaterial target;
    target.CreateNode(CKyMaterial::kWood, 0);
    target.SetMaterialTreePtr(CKyMaterial::kFirstChild);
    // Replace acts on the node under the cursor, so only the wood's first child turns into the
    // tile; the material name that was read becomes that node's name.
    ASSERT_EQ(target.Replace(read), 1);
    EXPECT_EQ(std::u16string(target.Name(0)), u"Tiles");
    EXPECT_EQ(target.NodeType(), CKyMaterial::kTile);
}

TEST(MaterialFile, LinkedPicturesAreLookedForBesideTheFileAndMissingOnesKeepTheirMap)
{
    Fixture f;
    const fs::path moved = zem::test::makeTempFolder("moved");
    const fs::path file = moved / "brick.KyMaterial";
    ASSERT_EQ(f.material.Write(kytest::u16(file).c_str(), 0), 1);
    fs::copy_file(f.jpg, moved / "bump.jpg");
    // The original has to go: as long as the stored path still works, finding the picture would
    // not prove that the material's own folder is searched.
    fs::remove(f.jpg);
    CKyMaterial read;
    ASSERT_EQ(read.Read(kytest::u16(file).c_str()), 1);
    read.SetMaterialTreePtr(CKyMaterial::kFirstChild);
    CKyMaterialImage bump;
    ASSERT_EQ(read.GetImage(bump, 1), 1);
    EXPECT_EQ(bump.Width(), 16);
    // FileName gives the place where the picture was found, not the path written in the file.
    EXPECT_EQ(std::u16string(bump.FileName()), kytest::u16(moved / "bump.jpg"));

    fs::remove(moved / "bump.jpg");
    CKyMaterial again;
    ASSERT_EQ(again.Read(kytest::u16(file).c_str()), 1);
    again.SetMaterialTreePtr(CKyMaterial::kFirstChild);
    // The image object still holds the picture from the first read, so the width of 0 below also
    // shows that GetImage overwrites old contents.
    ASSERT_EQ(again.GetImage(bump, 1), 1) << "a missing linked picture keeps its map";
    EXPECT_EQ(bump.Width(), 0);
    // Found in neither place, the picture falls back to the path stored in the file, which still
    // names the original location.
    EXPECT_EQ(std::u16string(bump.FileName()), kytest::u16(f.jpg));
    // HasFile tells that a file name is set, not that the file exists: the JPEG is gone from both
    // folders by now.
    EXPECT_EQ(bump.HasFile(), 1);
}

TEST(MaterialFile, EmbeddingSwitchedOnAfterLoadingEmbedsTheFile)
{
    const fs::path folder = zem::test::makeTempFolder("late");
    ASSERT_TRUE(kytest::writePicture(folder / "a.png", 4, 4, 3, gradient));
    CKyMaterialImage image;
    ASSERT_GT(image.Load(kytest::u16(folder / "a.png").c_str()), 0);
    // Load has already run with embedding off, so the bytes still have to be taken from the file,
    // by Write at the latest.
    image.SetEmbedded(1);
    image.SetLinked(0);
    CKyMaterial m;
    m.SetImage(0, &image);
    ASSERT_EQ(m.Write(kytest::u16(folder / "m.KyMaterial").c_str(), 0), 1);
    // With the source deleted and the link off, a width of 4 can only come from bytes stored in
    // the material file.
    fs::remove(folder / "a.png");
    CKyMaterial read;
    ASSERT_EQ(read.Read(kytest::u16(folder / "m.KyMaterial").c_str()), 1);
    ASSERT_NE(read.Image(0), nullptr);
    EXPECT_EQ(read.Image(0)->Width(), 4);
}

// Changes the first match only. A pattern that is not found is reported by its text, which points
// to a changed output format and not to the reader.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST(MaterialFile, BrokenFilesAreRefusedAndLeaveTheMaterialUnchanged)
{
    Fixture f;
    CKyMaterial small;
    small.CreateNode(CKyMaterial::kMarble, 0);
    // The cases below swap exact pieces of this text, so they depend on how ToXml formats numbers:
    // the float 0.8 appears with nine digits as 0.800000012.
    const std::string good = CKyMaterialFile::ToXml(small);
    const std::string withPicture = CKyMaterialFile::ToXml(f.material);
    // Each procedure gets a leaf and then the next procedure, so only the depth is wrong. The loop
    // runs kMaxDepth + 1 times; with the root at depth 0 the last procedure sits at kMaxDepth and
    // its leaves one level too deep.
    std::string deep = "<KyMaterial version=\"1\">";
    for (int i = 0; i <= CKyMaterial::kMaxDepth; ++i)
        deep += "<Procedure type=\"5\"><Leaf/>";
    deep += "<Leaf/>";
    for (int i = 0; i <= CKyMaterial::kMaxDepth; ++i)
        deep += "</Procedure>";
    deep += "</KyMaterial>";

    // The expected result tells how far the reader gets: kNotXml for text that does not parse,
    // kForeign for another root element, kBroken for wrong structure or values, kBadPicture for
    // bytes that decode but give no usable picture.
    const struct {
        const char* name;
        std::string content;
        // Close cases can differ in result. Version 2 is kWrongVersion, a missing version kBroken.
        // Four base64 characters without padding hold three bytes, so the same Picture text is
        // kBroken with length 4, while with length 3 it passes that check and fails as a picture.
        CKyMaterialFile::Result result;
    } cases[] = {
        {"empty", "", CKyMaterialFile::kNotXml},
        {"not xml", "this is not a material", CKyMaterialFile::kNotXml},
        {"truncated", good.substr(0, good.size() / 2), CKyMaterialFile::kNotXml},
        {"truncated picture", withPicture.substr(0, withPicture.size() * 2 / 3), CKyMaterialFile::kNotXml},
        {"foreign", "<ZemLighting version=\"1\"/>", CKyMaterialFile::kForeign},
        {"newer version", replaced(good, "version=\"1\"", "version=\"2\""), CKyMaterialFile::kWrongVersion},
        {"no version", replaced(good, "version=\"1\"", ""), CKyMaterialFile::kBroken},
        {"no tree", "<KyMaterial version=\"1\"/>", CKyMaterialFile::kBroken},
        {"two trees", "<KyMaterial version=\"1\"><Leaf/><Leaf/></KyMaterial>", CKyMaterialFile::kBroken},
        {"bad number", replaced(good, "ior=\"1.5\"", "ior=\"1.5x\""), CKyMaterialFile::kBroken},
        {"nan", replaced(good, "ior=\"1.5\"", "ior=\"nan\""), CKyMaterialFile::kBroken},
        {"bad triple", replaced(good, "color=\"0.800000012 0.800000012 0.800000012\"", "color=\"1 2\""), CKyMaterialFile::kBroken},
        {"bad flag", replaced(good, "glossy=\"0\"", "glossy=\"7\""), CKyMaterialFile::kBroken},
        {"one child", "<KyMaterial version=\"1\"><Procedure type=\"0\"><Leaf/></Procedure></KyMaterial>", CKyMaterialFile::kBroken},
        {"three children", "<KyMaterial version=\"1\"><Procedure type=\"0\"><Leaf/><Leaf/><Leaf/></Procedure></KyMaterial>",
            CKyMaterialFile::kBroken},
        {"too deep", deep, CKyMaterialFile::kBroken},
        {"unknown node", "<KyMaterial version=\"1\"><Shader/></KyMaterial>", CKyMaterialFile::kBroken},
        {"map slot 4", "<KyMaterial version=\"1\"><Leaf><Map slot=\"4\"/></Leaf></KyMaterial>", CKyMaterialFile::kBroken},
        {"map slot twice", "<KyMaterial version=\"1\"><Leaf><Map slot=\"0\"/><Map slot=\"0\"/></Leaf></KyMaterial>",
            CKyMaterialFile::kBroken},
        {"bad base64", "<KyMaterial version=\"1\"><Leaf><Map slot=\"0\" embedded=\"1\"><Picture length=\"3\">QU*E</Picture></Map></Leaf></KyMaterial>",
            CKyMaterialFile::kBroken},
        {"length differs", "<KyMaterial version=\"1\"><Leaf><Map slot=\"0\" embedded=\"1\"><Picture length=\"4\">QUJD</Picture></Map></Leaf></KyMaterial>",
            CKyMaterialFile::kBroken},
        {"not a picture", "<KyMaterial version=\"1\"><Leaf><Map slot=\"0\" embedded=\"1\"><Picture length=\"3\">QUJD</Picture></Map></Leaf></KyMaterial>",
            CKyMaterialFile::kBadPicture},
        {"gif claiming 65535 x 65535 pixels",
            "<KyMaterial version=\"1\"><Leaf><Map slot=\"0\" embedded=\"1\"><Picture length=\"35\">R0lGODlh/////4AAAP8AAAAAACwAAAAAAQABAAACAkQBADs=</Picture></Map></Leaf></KyMaterial>",
            CKyMaterialFile::kBadPicture},
        {"huge thumbnail", "<KyMaterial version=\"1\"><Thumbnail length=\"999999999\">QUJD</Thumbnail><Leaf/></KyMaterial>",
            CKyMaterialFile::kBroken},
        {"long name", "<KyMaterial version=\"1\" name=\"" + std::string(300, 'n') + "\"><Leaf/></KyMaterial>", CKyMaterialFile::kBroken},
        {"bad utf-8", "<KyMaterial version=\"1\" name=\"\xC3\x28\"><Leaf/></KyMaterial>", CKyMaterialFile::kBroken},
    };
    for (const auto& c : cases) {
        const fs::path file = f.folder / "bad.KyMaterial";
        kytest::writeText(file, c.content);
        CKyMaterial target = f.material;
        // The cursor is moved off the root, so a reader that resets it before failing is caught by
        // the depth check of 1.
        target.SetMaterialTreePtr(CKyMaterial::kSecondChild);
        const std::string before = CKyMaterialFile::ToXml(target);
        EXPECT_EQ(CKyMaterialFile::Read(kytest::u16(file).c_str(), target), c.result) << c.name;
        // The static Read gives the reason for a refusal, the member Read only 0. Both run on the
        // same target, so neither may leave a trace.
        EXPECT_EQ(target.Read(kytest::u16(file).c_str()), 0) << c.name;
        EXPECT_EQ(CKyMaterialFile::ToXml(target), before) << c.name << " changed the material";
        EXPECT_EQ(target.MaterialTreeDepth(), 1) << c.name << " moved the cursor";
    }
    CKyMaterial target;
    EXPECT_EQ(target.Read(kytest::u16(f.folder / "missing.KyMaterial").c_str()), 0);
    EXPECT_EQ(target.Read(nullptr), 0);
}

TEST(MaterialFile, OversizedFilesAreRefusedBeforeReading)
{
    const fs::path folder = zem::test::makeTempFolder("huge");
    const fs::path file = folder / "huge.KyMaterial";
    // The root element is never closed, so parsing this would give kNotXml. Getting kTooLarge
    // shows that the size is tested first.
    kytest::writeText(file, "<KyMaterial version=\"1\"><Leaf/>");
    fs::resize_file(file, CKyMaterialFile::kMaxFileBytes + 1); // sparse: no disk space used
    CKyMaterial m;
    EXPECT_EQ(CKyMaterialFile::Read(kytest::u16(file).c_str(), m), CKyMaterialFile::kTooLarge);
}

TEST(MaterialFile, UnknownAttributesAndMissingValuesReadAsDefaults)
{
    CKyMaterial m;
    // Unknown attributes are skipped, unlike unknown elements, which the cases above expect to be
    // refused as kBroken.
    const std::string text = "<KyMaterial version=\"1\" future=\"x\"><Leaf ior=\"2\" sparkle=\"1\"/></KyMaterial>";
    ASSERT_EQ(CKyMaterialFile::ReadMemory(text.data(), text.size(), u"", m), CKyMaterialFile::kOk);
    EXPECT_FLOAT_EQ(m.IOR(), 2.0f);
    // Compared with a new material and not with a number, so the test follows a changed default.
    EXPECT_FLOAT_EQ(m.Transparency(), CKyMaterial().Transparency());
}

} // namespace
