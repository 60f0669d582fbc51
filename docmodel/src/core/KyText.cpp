/*
 * Converts between fixed zero-terminated UTF-16 buffers, UTF-16 strings, UTF-8 and paths. The
 * buffer helpers take the buffer size as the limit for both reading and writing, so a missing
 * terminator or a long text cannot run past the end. Both UTF-8 readers share one decoder that
 * repairs bad input and reports it: fromUtf8 keeps the repaired text, and fromUtf8Exact discards
 * it.
 */
#include "kyobjects/KyText.h"

#include <algorithm>

namespace ky {

std::size_t boundedLength(const KyChar* text, std::size_t limit)
{
    if (!text)
        return 0;
    std::size_t n = 0;
    // The limit is tested before the character is read; a result equal to the limit means that no
    // terminator was found.
    while (n < limit && text[n] != 0)
        ++n;
    return n;
}

std::u16string_view textOf(const KyChar* buffer, int size)
{
    if (!buffer || size <= 0)
        return {};
    return std::u16string_view(buffer, boundedLength(buffer, static_cast<std::size_t>(size)));
}

bool copyText(std::u16string_view text, KyChar* buffer, int size)
{
    // A text of exactly size characters is refused too, because the terminator needs a place.
    if (!buffer || size <= 0 || text.size() >= static_cast<std::size_t>(size))
        return false;
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return true;
}

bool copyTextCut(std::u16string_view text, KyChar* buffer, int size)
{
    if (!buffer || size <= 0)
        return false;
    // With size 1 nothing but the terminator is written, and only an empty text then counts as
    // complete.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
    buffer[n] = 0;
    return n == text.size();
}

std::string toUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // U+1F600. The extra step of i skips the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

namespace {

// Decodes into `out`, each invalid sequence as U+FFFD; false when there was one.
bool decodeUtf8(std::string_view text, std::u16string& out)
{
    bool valid = true;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        char32_t c = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xC0) == 0x80 || b >= 0xF8) {
            // A continuation byte without a lead, or a byte from 0xF8 up, cannot start a sequence;
            // c and len keep their defaults, so it becomes one U+FFFD.
            valid = false;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
        }
        if (len > 1) {
            // A sequence cut off by the end of the text is checked here, before its bytes are
            // read.
            if (i + len > text.size()) {
                c = 0xFFFD;
                len = 1;
                valid = false;
            } else {
                // The mask keeps the lead byte's payload, 0x0F for three bytes. E2 82 AC thus
                // grows from 0x2 to 0x82 to 0x20AC.
                char32_t v = b & (0xFF >> (len + 1));
                bool ok = true;
                for (std::size_t k = 1; k < len; ++k) {
                    const auto cb = static_cast<unsigned char>(text[i + k]);
                    if ((cb & 0xC0) != 0x80) {
                        ok = false;
                        break;
                    }
                    v = (v << 6) | (cb & 0x3F);
                }
                // The smallest value that needs each length, indexed by len; it rejects overlong
                // forms such as C0 80, which decodes to 0 where two bytes need at least 0x80.
                static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
                if (!ok || v < kMin[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
                    c = 0xFFFD;
                    // Only the lead byte is consumed, so decoding resumes at the next one: E2 82
                    // 41 becomes two U+FFFD and then "A", and the valid letter is not swallowed.
                    len = 1;
                    valid = false;
                } else {
                    c = v;
                }
            }
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += len;
    }
    return valid;
}

}  // namespace

std::u16string fromUtf8(std::string_view text)
{
    std::u16string out;
    decodeUtf8(text, out);
    return out;
}

bool fromUtf8Exact(std::string_view text, std::u16string& out)
{
    std::u16string decoded;
    if (!decodeUtf8(text, decoded))
        return false;
    out = std::move(decoded);
    return true;
}

std::filesystem::path toPath(std::u16string_view text)
{
    return std::filesystem::path(toUtf8(text));
}

std::u16string fromPath(const std::filesystem::path& path)
{
    return fromUtf8(path.string());
}

}  // namespace ky
