/*
 * Turns bytes into Base64 text three at a time, and text back into bytes through a bit accumulator
 * fed six bits per character. Both directions share one alphabet string: the encoder indexes it,
 * and the decoder inverts it into a table built on first use. Decoded bytes gather in a local
 * vector that replaces the caller's only after the last check has passed.
 */
#include "core/Base64.h"

#include <algorithm>
#include <array>

namespace ky {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string base64Encode(const void* data, std::size_t length, std::size_t lineChars)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::size_t groupsPerLine = lineChars / 4;
    std::string out;
    out.reserve((length + 2) / 3 * 4 + (groupsPerLine > 0 ? length / (3 * groupsPerLine) + 2 : 0));
    std::size_t groups = 0;
    for (std::size_t i = 0; i < length; i += 3) {
        const std::uint32_t b0 = bytes[i];
        const std::uint32_t b1 = i + 1 < length ? bytes[i + 1] : 0;
        const std::uint32_t b2 = i + 2 < length ? bytes[i + 2] : 0;
        const std::uint32_t v = (b0 << 16) | (b1 << 8) | b2;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        // Bytes past the end were read as zero, and '=' marks their places: the single byte 0x4D
        // gives "TQ==".
        out += i + 1 < length ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < length ? kAlphabet[v & 63] : '=';
        if (groupsPerLine > 0 && ++groups == groupsPerLine) {
            out += '\n';
            groups = 0;
        }
    }
    return out;
}

bool base64Decode(std::string_view text, std::size_t maxBytes, bool lineBreaks, std::vector<std::uint8_t>& out)
{
    static const auto table = [] {
        std::array<int, 256> t {};
        t.fill(-1);
        for (int i = 0; i < 64; ++i)
            t[std::size_t(std::uint8_t(kAlphabet[i]))] = i;
        return t;
    }();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(std::min(text.size() / 4 * 3, maxBytes));
    std::uint32_t acc = 0;
    int bits = 0;
    int padding = 0;
    std::size_t symbols = 0;
    for (const char ch : text) {
        const auto c = std::uint8_t(ch);
        if (lineBreaks && (c == ' ' || c == '\n' || c == '\r' || c == '\t'))
            continue;
        if (c == '=') {
            ++padding;
            ++symbols;
            continue;
        }
        // Rejecting any symbol after a '=' is what confines padding to the end of the text.
        if (padding > 0 || table[c] < 0)
            return false;
        ++symbols;
        acc = (acc << 6) | std::uint32_t(table[c]);
        bits += 6;
        // After two symbols 12 bits are held: one byte goes out and 4 bits wait for the next
        // symbol. Used bits stay in acc, and the 0xFF mask drops them.
        if (bits >= 8) {
            bits -= 8;
            if (bytes.size() == maxBytes)
                return false;
            bytes.push_back(std::uint8_t((acc >> bits) & 0xFF));
        }
    }
    // Padding counts as symbols, so "TQ==" passes with four, while "TQ=" fails.
    if (symbols % 4 != 0 || padding > 2)
        return false;
    out = std::move(bytes);
    return true;
}

}  // namespace ky
