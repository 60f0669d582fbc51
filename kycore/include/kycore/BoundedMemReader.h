// Picture bytes held in memory handed to an OpenImageIO decoder. Reads past the end give what
// is there and nothing more: OpenImageIO's own memory reader copies beyond the buffer when a
// damaged file makes its decoder seek past the end. Header only, for the readers in kycore and
// KyObjects (both link OpenImageIO); one decoder on one thread per reader.
#pragma once

#include <OpenImageIO/filesystem.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kycore {

class BoundedMemReader final : public OIIO::Filesystem::IOProxy {
public:
    BoundedMemReader(const std::uint8_t* data, std::size_t length) : IOProxy("", Read), m_data(data), m_length(length) {}

    const char* proxytype() const override { return "memreader"; }
    bool seek(int64_t offset) override
    {
        if (offset < 0)
            return false;
        m_pos = offset;
        return true;
    }
    size_t read(void* buf, size_t size) override
    {
        const size_t n = pread(buf, size, m_pos);
        m_pos += int64_t(n);
        return n;
    }
    size_t pread(void* buf, size_t size, int64_t offset) override
    {
        if (offset < 0 || std::uint64_t(offset) >= m_length)
            return 0;
        const size_t n = std::min<std::uint64_t>(size, m_length - std::uint64_t(offset));
        std::memcpy(buf, m_data + offset, n);
        return n;
    }
    size_t size() const override { return m_length; }

private:
    const std::uint8_t* m_data;
    std::size_t m_length;
};

}  // namespace kycore
