// Inside the library: little-endian binary output for the model, view and farm files, and the
// checksum their sections carry. Any thread; one writer per file.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace ky {

static_assert(std::endian::native == std::endian::little, "model and view files are written little-endian");

class ByteWriter {
public:
    void u8(std::uint8_t v) { m_Bytes.push_back(static_cast<char>(v)); }
    void u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void u64(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f32(float v)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    // Arrays go in one copy: this platform stores 32-bit values little-endian already.
    void floats(const float* v, std::size_t n) { bulk(v, n * sizeof(float)); }
    void floats(const std::vector<float>& v) { floats(v.data(), v.size()); }
    void ints(const std::vector<std::int32_t>& v) { bulk(v.data(), v.size() * sizeof(std::int32_t)); }
    // A text as its UTF-8 byte count and bytes.
    void text(std::string_view utf8)
    {
        u32(static_cast<std::uint32_t>(utf8.size()));
        raw(utf8);
    }
    void raw(std::string_view bytes) { m_Bytes.append(bytes.data(), bytes.size()); }
    // A section: four-character tag, payload length, payload, FNV-1a checksum of the payload.
    void section(const char tag[4], std::string_view payload);

    const std::string& bytes() const { return m_Bytes; }
    std::string take() { return std::move(m_Bytes); }

private:
    void bulk(const void* data, std::size_t bytes) { m_Bytes.append(static_cast<const char*>(data), bytes); }

    std::string m_Bytes;
};

// 32-bit FNV-1a.
std::uint32_t checksum(std::string_view bytes);

}  // namespace ky
