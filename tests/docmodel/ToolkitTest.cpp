// CKyToolkit file search and settings, and the small records (picture buffer, plant).
#include "kyobjects/CKyDibSection.h"
#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyImageMap.h"
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyPlant.h"
#include "kyobjects/CKyToolkit.h"
#include "kyobjects/SettingsStore.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Creates the parent folders as well, so a test can name a file in a folder that does not exist
// yet. The stream is a temporary and is closed before the path is returned.
std::filesystem::path touch(const std::filesystem::path& path, const std::string& content = "x")
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// Turns the result of FindFile into one comparable string. The buffer starts as "?", so a failed
// search that wrote to it would show up in the text after "not found".
std::u16string found(CKyToolkit& toolkit, std::u16string_view name)
{
    KyChar buffer[kKyPathChars];
    buffer[0] = u'?';
    buffer[1] = 0;
    if (!toolkit.FindFile(std::u16string(name).c_str(), buffer))
        return u"(not found: " + std::u16string(buffer) + u")";
    return std::u16string(buffer);
}

}  // namespace

TEST(CKyToolkit, FindFileSearchesInOrder)
{
    const auto root = zem::test::makeTempFolder("find");
    const auto first = root / "first", second = root / "second", drawing = root / "drawing";
    touch(second / "brick.png");
    touch(drawing / "brick.png");
    touch(drawing / "only-in-drawing.jpg");
    touch(first / "sub" / "nested.png");
    const auto absolute = touch(root / "elsewhere" / "abs.hdr");
    // The setting is one string of folders separated by semicolons. The doubled and the trailing
    // semicolon add empty entries, which must not disturb the search. Folder first is listed ahead
    // of second but has no brick.png of its own, so the search has to go on to second.
    ASSERT_TRUE(SettingsStore().writeString(u"Search", ky::fromPath(first) + u";;" + ky::fromPath(second) + u";"));

    CKyToolkit toolkit;
    toolkit.SetDrawingFolder(drawing);
    EXPECT_EQ(found(toolkit, ky::fromPath(absolute)), ky::fromPath(absolute));
    EXPECT_EQ(found(toolkit, u"brick.png"), ky::fromPath(second / "brick.png")) << "search folders come before the drawing";
    EXPECT_EQ(found(toolkit, u"only-in-drawing.jpg"), ky::fromPath(drawing / "only-in-drawing.jpg"));
    EXPECT_EQ(found(toolkit, u"sub/nested.png"), ky::fromPath(first / "sub" / "nested.png"));
    EXPECT_EQ(found(toolkit, u"/gone/folder/brick.png"), ky::fromPath(second / "brick.png"))
        << "a moved file is found by its name";
    EXPECT_EQ(found(toolkit, u"missing.png"), u"(not found: ?)") << "the buffer is untouched";
    EXPECT_EQ(found(toolkit, u""), u"(not found: ?)");
}

TEST(CKyToolkit, FindFileFindsTheProjectDataAndTheLibrary)
{
    CKyToolkit toolkit;
    const auto module = CKyToolkit::ModuleFolder();
    ASSERT_FALSE(module.empty());
    EXPECT_TRUE(std::filesystem::exists(module / "libKyObjects.so"));
    // The Windows library names are answered with the shared objects beside the module:
    // KyObjects.dll gives libKyObjects.so and kycore.dll gives libkycore.so.
    EXPECT_EQ(found(toolkit, u"KyObjects.dll"), ky::fromPath(module / "libKyObjects.so"));
    EXPECT_EQ(found(toolkit, u"kycore.dll"), ky::fromPath(module / "libkycore.so"));
    // This probe goes into the real data folder of the module, not a temporary one, so it has to
    // be removed again below.
    touch(module / "data" / "zem-toolkit-test-probe.hdr");
    EXPECT_EQ(found(toolkit, u"zem-toolkit-test-probe.hdr"), ky::fromPath(module / "data" / "zem-toolkit-test-probe.hdr"));
    std::filesystem::remove(module / "data" / "zem-toolkit-test-probe.hdr");
}

TEST(CKyToolkit, FindFileRefusesPathsLongerThanItsBuffer)
{
    const auto root = zem::test::makeTempFolder("long");
    std::filesystem::path deep = root;
    // Each round adds 26 letters and a separator until the folder alone has at least 300
    // characters. The length is built from many short names because file systems also limit a
    // single name.
    while (deep.string().size() < 300)
        deep /= "abcdefghijklmnopqrstuvwxyz";
    touch(deep / "far.png");
    ASSERT_TRUE(SettingsStore().writeString(u"Search", ky::fromPath(deep) + u";"));
    CKyToolkit toolkit;
    // FindPath returns the path without a caller's buffer. That it succeeds shows the file is
    // there and that only the length makes FindFile refuse it.
    EXPECT_FALSE(toolkit.FindPath(u"far.png").empty());
    EXPECT_EQ(found(toolkit, u"far.png"), u"(not found: ?)");
}

TEST(CKyToolkit, AutoEmbedFollowsTheSetting)
{
    CKyToolkit toolkit;
    // Needs a settings store without an Embed value at this point.
    EXPECT_EQ(toolkit.AutoEmbed(), 1) << "absent: embed";
    SettingsStore store;
    // The toolkit exists before these writes and still follows them, so AutoEmbed must not keep
    // the value it read first. Any number but 0 counts as on: 5 is reported as 1. Text that is no
    // number gives the same answer as an absent setting.
    store.writeInt(u"Embed", 0);
    EXPECT_EQ(toolkit.AutoEmbed(), 0);
    store.writeInt(u"Embed", 5);
    EXPECT_EQ(toolkit.AutoEmbed(), 1);
    store.writeString(u"Embed", u"garbage");
    EXPECT_EQ(toolkit.AutoEmbed(), 1);
    toolkit.SetArchiving(1);
    EXPECT_EQ(toolkit.Archiving(), 1);
    EXPECT_EQ(toolkit.m_LastTexturePath[0], 0);
}

TEST(CKyDibSection, SizesAndRefusals)
{
    CKyDibSection dib(5, 3, 24);
    ASSERT_NE(dib.Bits(), nullptr);
    EXPECT_EQ(dib.Width(), 5);
    EXPECT_EQ(dib.Height(), 3);
    // Five pixels of 3 bytes make 15, rounded up to 16. Three rows take 48 bytes, so the next line
    // reads byte 47, the last one.
    EXPECT_EQ(dib.Linelen(), 16) << "rows padded to 4 bytes";
    EXPECT_EQ(dib.Bits()[dib.Linelen() * 3 - 1], 0);
    // Zero, negative and one above the largest side: each must leave an empty object with no bits
    // and width 0.
    for (auto size : {std::pair{0, 3}, std::pair{-4, 3}, std::pair{CKyDibSection::kMaxSide + 1, 1}}) {
        CKyDibSection bad(size.first, size.second, 24);
        EXPECT_EQ(bad.Bits(), nullptr);
        EXPECT_EQ(bad.Width(), 0);
    }
    // A refused Create also drops the bitmap that was there before, so pointers from an earlier
    // Bits call must not be used afterwards.
    EXPECT_FALSE(dib.Create(4, 4, 32));
    EXPECT_EQ(dib.Bits(), nullptr);
}

TEST(CKyPlant, ValuesAreKeptInRange)
{
    CKyPlant plant;
    // Values out of range are moved to a permitted one and not refused: age 150 becomes 100 and
    // age 0 becomes 1.
    plant.SetAge(150);
    EXPECT_EQ(plant.Age(), 100);
    plant.SetAge(0);
    EXPECT_EQ(plant.Age(), 1);
    plant.SetSeason(9);
    EXPECT_EQ(plant.Season(), CKyPlant::Winter);
    plant.SetPrune(1.5f);
    EXPECT_EQ(plant.Prune(), 1.0f);
    plant.SetDiameter(-2.0f);
    EXPECT_EQ(plant.Diameter(), 4.0f);
    plant.SetDiameter(6.5f);
    EXPECT_EQ(plant.Diameter(), 6.5f);
    CKyPlant copy = plant;
    EXPECT_TRUE(copy == plant);
}

TEST(CKyDoc, MaterialsAreTheDocumentsOwnCopies)
{
    CKyDoc doc;
    CKyMaterial material;
    material.SetName(u"Brick", 1);
    // The result is the index of the new material, here 0 for the first one.
    EXPECT_EQ(doc.NewMaterial(material), 0);
    material.SetName(u"Changed", 1);
    EXPECT_EQ(std::u16string(doc.Material(0)->Name(1)), u"Brick");
    EXPECT_TRUE(doc.SetMaterial(0, material));
    EXPECT_EQ(std::u16string(doc.Material(0)->Name(1)), u"Changed");
    // SetMaterial only replaces. With one material, index 1 is refused and nothing is appended.
    EXPECT_FALSE(doc.SetMaterial(1, material));
    EXPECT_EQ(doc.Material(1), nullptr);
    EXPECT_EQ(doc.LoadAllMaterials(), 0);
    doc.RemoveAllMaterials();
    EXPECT_EQ(doc.NumMaterials(), 0);
}

TEST(CKyDoc, BackgroundPicturesAreFoundAndLoadedBeforeARender)
{
    const auto folder = zem::test::makeTempFolder("bg");
    // A 2 x 1 Radiance picture (flat RGBE pixels).
    const std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 2\n";
    // Two pixels of four bytes each follow the header, hence the explicit length of 8.
    touch(folder / "sky.hdr", header + std::string("\x80\x40\x20\x81\x10\x20\x40\x81", 8));
    ASSERT_TRUE(SettingsStore().writeString(u"Search", ky::fromPath(folder) + u";"));
    CKyDoc doc;
    doc.SetBackgroundImageFile(u"sky.hdr", 0);
    doc.SetBackgroundImageFile(u"missing.png", 1);
    // Setting the file only records its name; the picture is loaded by LoadAllMaterials, whose
    // result counts the pictures it could not find.
    EXPECT_EQ(doc.BackgroundImageMap(0), nullptr);
    EXPECT_EQ(doc.LoadAllMaterials(), 1) << "the missing picture is reported";
    ASSERT_NE(doc.BackgroundImageMap(0), nullptr);
    EXPECT_EQ(doc.BackgroundImageMap(0)->Width(), 2);
    EXPECT_EQ(doc.BackgroundImageMap(1), nullptr);
    doc.SetBackgroundImageFile(u"other.png", 0);
    EXPECT_EQ(doc.BackgroundImageMap(0), nullptr) << "a new file name drops the old picture";
}
