/*
 * Reads and writes a small library file that holds a tree of folders and data entries. The tree is
 * a flat list in which each node names its parent by position, and position 0 is an unnamed root
 * folder that is never stored. Opening checks the whole byte range, checksum included, before the
 * new tree replaces the current one; the caller then walks it with a single cursor. Writing starts
 * from a separate node list without the root, turns it into bytes in memory and saves them in one
 * go.
 */
#include "CKyLegacyLib.h"

#include "kycore/Checksum.h"
#include "kycore/InputFile.h"

#include "core/AtomicFile.h"

#include <cstring>
#include <fstream>
#include <system_error>

namespace {

// Spelled out as characters so that sizeof is exactly 8, with no terminating zero.
constexpr char kMagic[8] = {'K', 'Y', 'L', 'E', 'G', 'L', 'I', 'B'};

// Reads little-endian values from a byte range; every read checks the bounds first.
class Reader {
public:
    Reader(const std::uint8_t* bytes, std::size_t length) : m_bytes(bytes), m_length(length) {}
    // Subtracting keeps a huge n from wrapping round, as m_at + n could. It relies on m_at never
    // passing m_length, so the reads below, which do not check for themselves, need a has call
    // first.
    bool has(std::size_t n) const { return n <= m_length - m_at; }
    std::size_t at() const { return m_at; }
    std::uint8_t u8() { return m_bytes[m_at++]; }
    std::uint16_t u16() {
        const std::uint16_t v = std::uint16_t(m_bytes[m_at] | (m_bytes[m_at + 1] << 8));
        m_at += 2;
        return v;
    }
    std::uint32_t u32() {
        // Each byte is widened before its shift, since a byte of 128 or more shifted by 24 would
        // not fit a signed int. The bytes 01 02 00 00 give 1 + 2 * 256 = 513.
        const std::uint32_t v = std::uint32_t(m_bytes[m_at]) | (std::uint32_t(m_bytes[m_at + 1]) << 8) |
                                (std::uint32_t(m_bytes[m_at + 2]) << 16) | (std::uint32_t(m_bytes[m_at + 3]) << 24);
        m_at += 4;
        return v;
    }
    const std::uint8_t* take(std::size_t n) {
        const std::uint8_t* p = m_bytes + m_at;
        m_at += n;
        return p;
    }

private:
    const std::uint8_t* m_bytes;
    std::size_t m_length;
    std::size_t m_at = 0;
};

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

}  // namespace

// The root exists from the start, so the cursor at 0 points at a real node even before a library
// is opened.
CKyLegacyLib::CKyLegacyLib() { m_Nodes.push_back(Node{true, 0, {}, {}}); }

// Reduces the detailed result to 1 or 0; call OpenFile to learn why opening failed.
int CKyLegacyLib::Open(const KyChar* path) { return OpenFile(path) == kOk ? 1 : 0; }

CKyLegacyLib::Result CKyLegacyLib::OpenFile(const KyChar* path) {
    if (!path) return kCannotOpen;
    const std::filesystem::path file = ky::toPath(path);
    std::vector<std::uint8_t> bytes;
    switch (kycore::readInputFile(file, std::size_t(kMaxFileBytes), bytes)) {
    case kycore::InputStatus::Ok: break;
    case kycore::InputStatus::TooLarge: return kTooLarge;
    default: return kCannotOpen;
    }
    return OpenMemory(bytes.data(), bytes.size());
}

CKyLegacyLib::Result CKyLegacyLib::OpenMemory(const void* data, std::size_t length) {
    if (!data && length) return kBroken;
    if (length > kMaxFileBytes) return kTooLarge;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The length test comes first, so empty input, even with a null pointer, ends here as foreign
    // without reaching memcmp.
    if (length < sizeof kMagic || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return kForeign;
    Reader r(bytes, length);
    r.take(sizeof kMagic);
    // Covers version, kind and count, 4 bytes each. With the 8 signature bytes and the 4-byte
    // checksum, a library without nodes is 24 bytes long.
    if (!r.has(12)) return kBroken;
    const std::uint32_t version = r.u32();
    if (version != std::uint32_t(kVersion)) return kWrongVersion;
    const std::uint32_t kind = r.u32();
    if (kind != kMaterialLibrary && kind != kPlantLibrary) return kBroken;
    const std::uint32_t count = r.u32();
    // Has to come before the reserve, or a damaged count could ask for a vast amount of memory.
    if (count > kMaxNodes) return kBroken;

    // Built in a local list, so a refused file leaves the open tree and its cursor as they were.
    std::vector<Node> nodes;
    nodes.reserve(std::size_t(count) + 1);
    nodes.push_back(Node{true, 0, {}, {}});
    for (std::uint32_t i = 1; i <= count; ++i) {
        // The fixed start of a node: type, parent position and key length.
        if (!r.has(1 + 4 + 2)) return kBroken;
        Node node;
        const std::uint8_t type = r.u8();
        if (type > 1) return kBroken;
        node.folder = type == 0;
        node.parent = r.u32();
        // Parents come first and are folders, so the tree has no cycles.
        if (node.parent >= i || !nodes[node.parent].folder) return kBroken;
        const std::uint16_t keyChars = r.u16();
        // Asks for the key, 2 bytes per character, together with the 4-byte data length after it,
        // so the reads down to that length need no further check.
        if (keyChars > kMaxKeyChars || !r.has(std::size_t(keyChars) * 2 + 4)) return kBroken;
        node.key.resize(keyChars);
        for (std::uint16_t k = 0; k < keyChars; ++k) {
            node.key[k] = char16_t(r.u16());
            // Key returns a zero-terminated string, so a zero inside would cut the key short for
            // the caller.
            if (node.key[k] == 0) return kBroken;
        }
        const std::uint32_t dataBytes = r.u32();
        // Folders carry no data, so one with a length above 0 is refused.
        if (dataBytes > kMaxDataBytes || (node.folder && dataBytes) || !r.has(dataBytes)) return kBroken;
        const std::uint8_t* content = r.take(dataBytes);
        node.data.assign(content, content + dataBytes);
        nodes.push_back(std::move(node));
    }
    if (!r.has(4)) return kBroken;
    // Taken before the checksum is read, because reading it moves the position and the sum covers
    // only the bytes ahead of it.
    const std::size_t checked = r.at();
    if (r.u32() != kycore::fnv1a32(bytes, checked)) return kBroken;
    // Bytes left over after the checksum are refused as well.
    if (r.at() != length) return kBroken;

    m_Nodes = std::move(nodes);
    m_Kind = int(kind);
    m_Cursor = 0;
    return kOk;
}

void CKyLegacyLib::SetThis(int position) {
    // A position out of range is ignored. Other methods index m_Nodes with the cursor unchecked,
    // so it must always name an existing node.
    if (position >= 0 && std::size_t(position) < m_Nodes.size()) m_Cursor = position;
}

int CKyLegacyLib::findFrom(std::size_t start, std::uint32_t parent, bool folder) const {
    // Starts at 1 or later because the root is a folder with parent 0 and would otherwise be found
    // as its own child.
    for (std::size_t i = std::max<std::size_t>(start, 1); i < m_Nodes.size(); ++i)
        if (m_Nodes[i].parent == parent && m_Nodes[i].folder == folder) return int(i);
    return -1;
}

// Moves to the first subfolder in stored order. On 0 the cursor stays where it was, as it does in
// Leaf and Next.
int CKyLegacyLib::Child() {
    if (!m_Nodes[std::size_t(m_Cursor)].folder) return 0;
    const int found = findFrom(1, std::uint32_t(m_Cursor), true);
    if (found < 0) return 0;
    m_Cursor = found;
    return 1;
}

int CKyLegacyLib::Leaf() {
    if (!m_Nodes[std::size_t(m_Cursor)].folder) return 0;
    const int found = findFrom(1, std::uint32_t(m_Cursor), false);
    if (found < 0) return 0;
    m_Cursor = found;
    return 1;
}

int CKyLegacyLib::Next() {
    if (m_Cursor == 0) return 0;
    const Node& node = m_Nodes[std::size_t(m_Cursor)];
    // Looks for the next node of the same parent and the same kind. With folder 1, entry 2 and
    // folder 3 all under the root, Next goes from 1 to 3 and skips the entry.
    const int found = findFrom(std::size_t(m_Cursor) + 1, node.parent, node.folder);
    if (found < 0) return 0;
    m_Cursor = found;
    return 1;
}

const KyChar* CKyLegacyLib::Key() const {
    const Node& node = m_Nodes[std::size_t(m_Cursor)];
    // Null stands for an empty key, which the root has. The pointer belongs to the node and ends
    // with it when another library is opened.
    return node.key.empty() ? nullptr : node.key.c_str();
}

int CKyLegacyLib::IsEntry() const { return m_Nodes[std::size_t(m_Cursor)].folder ? 0 : 1; }

const std::vector<std::uint8_t>& CKyLegacyLib::Data() const { return m_Nodes[std::size_t(m_Cursor)].data; }

// Returns the position the node will have in the file, to be passed as parent for its children.
// The list has no root, so the first node sits at index 0 but gets position 1; parent 0 means the
// root.
std::uint32_t CKyLegacyLib::AddFolder(std::vector<Node>& nodes, std::uint32_t parent, std::u16string key) {
    nodes.push_back(Node{true, parent, std::move(key), {}});
    return std::uint32_t(nodes.size());
}

std::uint32_t CKyLegacyLib::AddEntry(std::vector<Node>& nodes, std::uint32_t parent, std::u16string key,
                                     std::vector<std::uint8_t> data) {
    nodes.push_back(Node{false, parent, std::move(key), std::move(data)});
    return std::uint32_t(nodes.size());
}

// Writes the layout OpenMemory reads. Parents must stand before their children in the list, or the
// result will be refused on opening.
std::vector<std::uint8_t> CKyLegacyLib::Serialize(int kind, const std::vector<Node>& nodes) {
    std::vector<std::uint8_t> out(kMagic, kMagic + sizeof kMagic);
    put32(out, std::uint32_t(kVersion));
    put32(out, std::uint32_t(kind));
    put32(out, std::uint32_t(nodes.size()));
    for (const Node& node : nodes) {
        out.push_back(node.folder ? 0 : 1);
        put32(out, node.parent);
        // Longer keys are cut to the limit that OpenMemory enforces.
        const std::size_t chars = std::min<std::size_t>(node.key.size(), kMaxKeyChars);
        out.push_back(std::uint8_t(chars));
        out.push_back(std::uint8_t(chars >> 8));
        for (std::size_t k = 0; k < chars; ++k) {
            out.push_back(std::uint8_t(node.key[k]));
            out.push_back(std::uint8_t(node.key[k] >> 8));
        }
        // A folder is written with length 0, whatever its node's data holds.
        put32(out, node.folder ? 0u : std::uint32_t(node.data.size()));
        if (!node.folder) out.insert(out.end(), node.data.begin(), node.data.end());
    }
    // The sum is worked out before put32 appends it, so it covers everything written so far and
    // not itself.
    put32(out, kycore::fnv1a32(out.data(), out.size()));
    return out;
}

CKyLegacyLib::Result CKyLegacyLib::Write(const KyChar* path, int kind, const std::vector<Node>& nodes) {
    if (!path) return kCannotWrite;
    // The whole file is built in memory first, so the target is not touched until the bytes are
    // complete.
    const std::vector<std::uint8_t> bytes = Serialize(kind, nodes);
    const bool written = ky::writeFileAtomically(
        ky::toPath(path), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return written ? kOk : kCannotWrite;
}
