// Inside the library: bounds-checked little-endian input for the model and view files. Every
// read past the end fails and leaves the reader failed, so a caller checks once after a group
// of reads. Any thread; one reader per buffer, which must outlive it.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace ky {

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : m_Bytes(bytes) {}

    bool ok() const { return m_bOk; }
    std::size_t remaining() const { return m_bOk ? m_Bytes.size() - m_At : 0; }
    bool atEnd() const { return m_bOk && m_At == m_Bytes.size(); }

    std::string_view raw(std::size_t n)
    {
        if (!m_bOk || n > m_Bytes.size() - m_At) {
            m_bOk = false;
            return {};
        }
        const std::string_view out = m_Bytes.substr(m_At, n);
        m_At += n;
        return out;
    }
    std::uint8_t u8()
    {
        const std::string_view b = raw(1);
        return b.empty() ? 0 : static_cast<std::uint8_t>(b[0]);
    }
    std::uint32_t u32() { return static_cast<std::uint32_t>(le(4)); }
    std::uint64_t u64() { return le(8); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    float f32()
    {
        const std::uint32_t bits = u32();
        float v = 0.0f;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // n floats; false (and the reader failed) when they run past the end.
    bool floats(float* out, std::size_t n)
    {
        const std::string_view b = raw(n * sizeof(float));
        if (!m_bOk)
            return false;
        std::memcpy(out, b.data(), b.size());
        return true;
    }
    bool floats(std::vector<float>& out, std::size_t n)
    {
        if (n > remaining() / sizeof(float)) {
            m_bOk = false;
            return false;
        }
        out.resize(n);
        return floats(out.data(), n);
    }
    bool ints(std::vector<std::int32_t>& out, std::size_t n)
    {
        if (n > remaining() / sizeof(std::int32_t)) {
            m_bOk = false;
            return false;
        }
        out.resize(n);
        const std::string_view b = raw(n * sizeof(std::int32_t));
        if (m_bOk)
            std::memcpy(out.data(), b.data(), b.size());
        return m_bOk;
    }
    // A text written by ByteWriter::text (u32 byte count, bytes), at most maxBytes long.
    bool text(std::string& out, std::size_t maxBytes)
    {
        const std::uint32_t n = u32();
        if (!m_bOk || n > maxBytes) {
            m_bOk = false;
            return false;
        }
        out = std::string(raw(n));
        return m_bOk;
    }

private:
    std::uint64_t le(int n)
    {
        const std::string_view b = raw(static_cast<std::size_t>(n));
        std::uint64_t v = 0;
        for (int i = static_cast<int>(b.size()) - 1; i >= 0; --i)
            v = (v << 8) | static_cast<std::uint8_t>(b[static_cast<std::size_t>(i)]);
        return v;
    }

    std::string_view m_Bytes;
    std::size_t m_At = 0;
    bool m_bOk = true;
};

inline bool allFinite(const float* v, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

}  // namespace ky
