// Helpers of the farm tests: reading the files a job writer leaves behind.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace farmtest {

// A missing file reads as an empty string, so existence has to be checked separately where it
// matters.
inline std::string readAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A folder that cannot be opened gives an empty set, since the error code keeps the iterator's
// constructor from throwing.
inline std::set<std::string> entries(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        names.insert(e.path().filename().string());
    return names;
}

// Widens byte by byte, which is right for ASCII text only.
inline std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Completes a job with the smallest task there is (a job without tasks is refused); returns
// what WriteNumTasks returns.
template <typename Writer>
int completeWithOneTask(Writer& w)
{
    w.OpenTask(0);
    w.TaskRender(1);
    w.CloseTask();
    return w.WriteNumTasks(1);
}

// One section of a model or view file.
struct Section {
    std::string tag;
    std::string payload;
    // A wrong checksum does not make parse fail; callers must look at this flag.
    bool checksumOk = false;
};

// The 32-bit FNV-1a hash. The cast to unsigned matters: a negative char would be sign-extended and
// change the upper bits too.
inline std::uint32_t fnv1a(const std::string& bytes)
{
    std::uint32_t h = 2166136261u;
    for (char c : bytes) {
        h ^= static_cast<std::uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

// Reads n bytes, lowest first, by starting at the last one: 34 12 in hex gives 0x1234. The caller
// checks that the bytes exist.
inline std::uint64_t le(const std::string& s, std::size_t at, int n)
{
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

// Splits a container into magic, version and sections; false when it does not add up.
inline bool parse(const std::string& bytes, std::string& magic, std::uint32_t& version, std::vector<Section>& sections)
{
    // The header takes 16 bytes: 8 of magic, 4 of version, 4 of section count.
    if (bytes.size() < 16)
        return false;
    magic = bytes.substr(0, 8);
    version = static_cast<std::uint32_t>(le(bytes, 8, 4));
    const std::uint64_t count = le(bytes, 12, 4);
    std::size_t at = 16;
    for (std::uint64_t i = 0; i < count; ++i) {
        // Each section starts with a 4-byte tag and an 8-byte length; its payload is followed by a
        // 4-byte checksum.
        if (at + 12 > bytes.size())
            return false;
        Section s;
        s.tag = bytes.substr(at, 4);
        const std::uint64_t length = le(bytes, at + 4, 8);
        at += 12;
        if (at + length + 4 > bytes.size())
            return false;
        s.payload = bytes.substr(at, length);
        at += length;
        s.checksumOk = le(bytes, at, 4) == fnv1a(s.payload);
        at += 4;
        sections.push_back(s);
    }
    // Bytes left over after the last counted section are an error too.
    return at == bytes.size();
}

}  // namespace farmtest
