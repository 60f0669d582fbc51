// Reader of the earlier generation's library files: material libraries (*.mlib) and plant
// libraries (*.plib), each one file holding a tree of named folders and keyed entries
// (docs/formats.md, "Legacy libraries"). Reading is all or nothing and defensive: a truncated,
// oversized, foreign or damaged file is refused and the reader keeps what it had.
// The reader works with a cursor on the tree: Child and Leaf step down into the cursor's folder,
// Next steps to the next sibling of the same kind, This / SetThis save and restore the cursor.
// One thread at a time; the library owns the whole tree once opened.
#pragma once

#include "KyText.h"
#include "KyVersion.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class KY_EXPORT CKyLegacyLib {
public:
    static constexpr int kVersion = 1;
    static constexpr std::size_t kMaxFileBytes = std::size_t(256) << 20;  // 256 MiB
    static constexpr std::uint32_t kMaxNodes = 1u << 20;
    static constexpr std::uint32_t kMaxKeyChars = 255;
    static constexpr std::uint32_t kMaxDataBytes = 64u << 20;

    enum Kind { kMaterialLibrary = 1, kPlantLibrary = 2 };
    enum Result { kOk = 0, kCannotOpen, kTooLarge, kForeign, kWrongVersion, kBroken, kCannotWrite };

    struct Node {
        bool folder = false;
        std::uint32_t parent = 0;  // index of the folder that holds it; the root (0) holds itself
        std::u16string key;        // empty: the entry has no key
        std::vector<std::uint8_t> data;
    };

    CKyLegacyLib();

    // Reads the library file; nonzero on success. On failure the reader is unchanged.
    int Open(const KyChar* path);
    // The same with the reason of a failure.
    Result OpenFile(const KyChar* path);
    Result OpenMemory(const void* bytes, std::size_t length);

    // ---- Cursor ----------------------------------------------------------------------------------
    // An integer identifying the cursor's node (0 = the root folder).
    int This() const { return m_Cursor; }
    // Moves the cursor back to a position This returned; positions outside the tree are ignored.
    void SetThis(int position);
    // Moves to the first sub-folder of the cursor's folder; nonzero when there is one (the cursor
    // stays otherwise).
    int Child();
    // Moves to the first entry of the cursor's folder; nonzero when there is one.
    int Leaf();
    // Moves to the next sibling of the same kind (folder or entry); nonzero when there is one.
    int Next();
    // The name at the cursor, or null when it has none (the root has none).
    const KyChar* Key() const;
    // The cursor's node is an entry (not a folder).
    int IsEntry() const;
    // The content of the entry at the cursor (empty for folders).
    const std::vector<std::uint8_t>& Data() const;

    int LibraryKind() const { return m_Kind; }
    std::size_t NodeCount() const { return m_Nodes.size(); }

    // ---- Writing -----------------------------------------------------------------------------------
    // Builds libraries (for tools and tests): nodes are appended in order, each under a folder
    // added before it (0 = the root). Returns the new node's index.
    static std::uint32_t AddFolder(std::vector<Node>& nodes, std::uint32_t parent, std::u16string key);
    static std::uint32_t AddEntry(std::vector<Node>& nodes, std::uint32_t parent, std::u16string key,
                                  std::vector<std::uint8_t> data);
    // The file content of a library of this kind holding the nodes (the root excluded).
    static std::vector<std::uint8_t> Serialize(int kind, const std::vector<Node>& nodes);
    // Writes it beside the target, then renames it into place.
    static Result Write(const KyChar* path, int kind, const std::vector<Node>& nodes);

private:
    int findFrom(std::size_t start, std::uint32_t parent, bool folder) const;

    std::vector<Node> m_Nodes;  // m_Nodes[0] is the root folder
    int m_Cursor = 0;
    int m_Kind = 0;
};
