/*
 * Packs payloads into checksummed sections and turns bytes into base64 text. A section is built
 * from the writer's own primitives, so it lands at the end of whatever the writer already holds,
 * and its closing checksum comes from the same function that is offered to other callers.
 */
#include "farm/KyByteWriter.h"

namespace ky {

void ByteWriter::section(const char tag[4], std::string_view payload)
{
    // Takes exactly four chars, so the tag needs no terminating zero. The frame adds 4 + 8 + 4 =
    // 16 bytes to the payload.
    raw(std::string_view(tag, 4));
    u64(payload.size());
    raw(payload);
    // Covers the payload alone, so a changed tag or length does not alter it.
    u32(checksum(payload));
}

std::uint32_t checksum(std::string_view bytes)
{
    std::uint32_t h = 2166136261u;
    for (char c : bytes) {
        // The cast keeps a negative char from sign-extending into the upper 24 bits.
        h ^= static_cast<std::uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

std::string base64(std::string_view bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t(std::uint8_t(bytes[i])) << 16) | (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8)
                                | std::uint8_t(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One or two bytes are left, and the absent ones count as zero bits. The single byte 0x4D
        // gives n = 0x4D0000, indices 19 and 16, and so "TQ==".
        std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (rest == 2)
            n |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace ky
