/*
 * Builds a small library tree in memory, serializes it, opens the bytes through CKyLegacyLib and
 * compares a text rendering of the whole tree with the expected one. The same rendering serves
 * after a refused open and after a trip through a file, so it shows both what was read and whether
 * an earlier tree survived. The library has one movable cursor, which the helpers share and move,
 * so a caller has to save and restore the position itself. Damaged inputs are made by patching
 * single bytes of the good serialization.
 */
#include <kyobjects/CKyLegacyLib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Node = CKyLegacyLib::Node;

// Trees { Conifers { Pine }, Oak, (an entry without key), Ash }, Shrubs { }, Rose
std::vector<Node> sampleTree() {
    // Parent 0 is the root; the value AddFolder returns is the parent for later calls, so a folder
    // has to be added before its contents.
    std::vector<Node> nodes;
    const auto trees = CKyLegacyLib::AddFolder(nodes, 0, u"Trees");
    // Added ahead of the contents of Trees on purpose: siblings are not adjacent in the vector,
    // and Rose still has to come out last at the root.
    CKyLegacyLib::AddEntry(nodes, 0, u"Rose", {'r'});
    const auto conifers = CKyLegacyLib::AddFolder(nodes, trees, u"Conifers");
    CKyLegacyLib::AddEntry(nodes, trees, u"Oak", {'o', 'k'});
    CKyLegacyLib::AddEntry(nodes, conifers, u"Pine", {'p'});
    CKyLegacyLib::AddEntry(nodes, trees, u"", {});
    CKyLegacyLib::AddEntry(nodes, trees, u"Ash", {'a'});
    CKyLegacyLib::AddFolder(nodes, 0, u"Shrubs");
    return nodes;
}

// Key() is null for the root and for an entry without a key, and building a string from null would
// be undefined, hence the marker text.
std::u16string key(const CKyLegacyLib& lib) { return lib.Key() ? std::u16string(lib.Key()) : u"<none>"; }

// Walks the tree as a browser does: sub-folders first, each with its contents, then entries.
std::u16string walk(CKyLegacyLib& lib, int position) {
    std::u16string out;
    lib.SetThis(position);
    if (lib.Child()) {
        do {
            // The recursive call moves the shared cursor into the sub-folder, so the position is
            // kept here and set again before Next() looks for the following sibling.
            const int q = lib.This();
            const std::u16string name = key(lib);
            out += u"[" + name + u":" + walk(lib, q) + u"]";
            lib.SetThis(q);
        } while (lib.Next());
    }
    // The loop above leaves the cursor on the last sub-folder, and Leaf() has to start from the
    // folder itself.
    lib.SetThis(position);
    if (lib.Leaf()) {
        do out += key(lib) + u";";
        while (lib.Next());
    }
    return out;
}

std::vector<std::uint8_t> sampleBytes() { return CKyLegacyLib::Serialize(CKyLegacyLib::kPlantLibrary, sampleTree()); }

// Recomputes the 32-bit FNV-1a hash over everything but the last four bytes and stores it there,
// low byte first. With it a patched field gets past the checksum and is judged by its own check.
// The buffer must hold at least four bytes.
void rechecksum(std::vector<std::uint8_t>& bytes) {
    std::uint32_t hash = 2166136261u;
    // Writing i + 4 < size instead of i < size - 4 keeps the unsigned subtraction from wrapping on
    // a very short buffer.
    for (std::size_t i = 0; i + 4 < bytes.size(); ++i) {
        hash ^= bytes[i];
        hash *= 16777619u;
    }
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + std::size_t(i)] = std::uint8_t(hash >> (8 * i));
}

}  // namespace

TEST(LegacyLibrary, TheCursorListsFoldersFirstThenEntriesInLibraryOrder) {
    CKyLegacyLib lib;
    const auto bytes = sampleBytes();
    ASSERT_EQ(lib.OpenMemory(bytes.data(), bytes.size()), CKyLegacyLib::kOk);
    EXPECT_EQ(lib.LibraryKind(), CKyLegacyLib::kPlantLibrary);
    EXPECT_EQ(lib.This(), 0);
    EXPECT_EQ(lib.Key(), nullptr) << "the root has no name";
    EXPECT_EQ(walk(lib, 0), u"[Trees:[Conifers:Pine;]Oak;<none>;Ash;][Shrubs:]Rose;");
    // Entry data travels with the entry.
    lib.SetThis(0);
    ASSERT_TRUE(lib.Child());
    // Child() goes to Trees and Leaf() to its first entry, passing over the sub-folder Conifers
    // that was added before Oak.
    ASSERT_TRUE(lib.Leaf());
    EXPECT_EQ(key(lib), u"Oak");
    EXPECT_EQ(lib.Data(), (std::vector<std::uint8_t>{'o', 'k'}));
    EXPECT_EQ(lib.IsEntry(), 1);
    // Steps that find nothing leave the cursor where it was; SetThis ignores positions outside.
    const int at = lib.This();
    EXPECT_EQ(lib.Child(), 0);
    EXPECT_EQ(lib.This(), at);
    // The tree has eight nodes below the root, so 1000 is well outside.
    lib.SetThis(1000);
    EXPECT_EQ(lib.This(), at);
    lib.SetThis(-1);
    EXPECT_EQ(lib.This(), at);
}

TEST(LegacyLibrary, ABrokenFileIsRefusedAndTheOpenLibraryStays) {
    struct Case {
        const char* name;
        void (*damage)(std::vector<std::uint8_t>&);
        CKyLegacyLib::Result result;
    };
    // Cases that patch a header field or a parent call rechecksum, so the field itself causes the
    // refusal. The flipped byte leaves the hash stale, so there the mismatch is what is tested.
    // Setting byte 19, the top byte of the count, to 0x7F asks for more than two thousand million
    // records, which has to be refused without trusting the number.
    const Case cases[] = {
        {"empty", [](std::vector<std::uint8_t>& b) { b.clear(); }, CKyLegacyLib::kForeign},
        {"foreign magic", [](std::vector<std::uint8_t>& b) { b[0] = 'X'; }, CKyLegacyLib::kForeign},
        {"newer version", [](std::vector<std::uint8_t>& b) { b[8] = 2; rechecksum(b); }, CKyLegacyLib::kWrongVersion},
        {"unknown kind", [](std::vector<std::uint8_t>& b) { b[12] = 9; rechecksum(b); }, CKyLegacyLib::kBroken},
        {"truncated", [](std::vector<std::uint8_t>& b) { b.resize(b.size() - 9); }, CKyLegacyLib::kBroken},
        {"flipped byte", [](std::vector<std::uint8_t>& b) { b[30] ^= 0x20; }, CKyLegacyLib::kBroken},
        {"trailing bytes", [](std::vector<std::uint8_t>& b) { b.push_back(0); }, CKyLegacyLib::kBroken},
        {"count past the records", [](std::vector<std::uint8_t>& b) { b[16] = 200; rechecksum(b); }, CKyLegacyLib::kBroken},
        {"huge count", [](std::vector<std::uint8_t>& b) { b[19] = 0x7F; rechecksum(b); }, CKyLegacyLib::kBroken},
        // The first record's parent names itself, which would make a cycle.
        {"parent not earlier", [](std::vector<std::uint8_t>& b) { b[21] = 1; rechecksum(b); }, CKyLegacyLib::kBroken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKyLegacyLib lib;
        const auto good = sampleBytes();
        // A good library is opened first, so that the walk after the failed open can show the old
        // tree is still there.
        ASSERT_EQ(lib.OpenMemory(good.data(), good.size()), CKyLegacyLib::kOk);
        auto bad = good;
        c.damage(bad);
        EXPECT_EQ(lib.OpenMemory(bad.data(), bad.size()), c.result);
        EXPECT_EQ(walk(lib, 0), u"[Trees:[Conifers:Pine;]Oak;<none>;Ash;][Shrubs:]Rose;");
    }
}

TEST(LegacyLibrary, WritesAtomicallyAndOpensFromAFile) {
    const auto folder = std::filesystem::temp_directory_path() / "legacy-write";
    std::filesystem::create_directories(folder);
    const auto file = folder / "Old.plib";
    const std::u16string path = file.u16string();
    ASSERT_EQ(CKyLegacyLib::Write(path.c_str(), CKyLegacyLib::kPlantLibrary, sampleTree()), CKyLegacyLib::kOk);
    CKyLegacyLib lib;
    EXPECT_EQ(lib.Open(path.c_str()), 1);
    EXPECT_EQ(walk(lib, 0), u"[Trees:[Conifers:Pine;]Oak;<none>;Ash;][Shrubs:]Rose;");
    // Nothing but the library is left in the folder.
    int files = 0;
    // A temporary file left behind by the write would raise this count to two.
    for (const auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
    const std::u16string missing = (folder / "missing.plib").u16string();
    EXPECT_EQ(lib.OpenFile(missing.c_str()), CKyLegacyLib::kCannotOpen);
    // Open() answers 1 or 0, while OpenFile() tells the reason; a null path counts as a plain
    // failure.
    EXPECT_EQ(lib.Open(nullptr), 0);
    // A write into a folder that does not exist fails and leaves nothing.
    const std::u16string nowhere = (folder / "no" / "such.plib").u16string();
    EXPECT_EQ(CKyLegacyLib::Write(nowhere.c_str(), CKyLegacyLib::kPlantLibrary, sampleTree()), CKyLegacyLib::kCannotWrite);
}
