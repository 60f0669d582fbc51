/*
 * Stores named strings and integers in one INI file per organisation and application, in the
 * syntax of QSettings. A read loads and parses the whole file into entries with full keys and
 * picks out one; a write does the same, changes one entry and serialises them all again. Values
 * stay escaped between parsing and serialising, so rewriting does not alter the text of other
 * keys' values, while comments and lines without '=' are dropped. No file contents are kept
 * between calls. The constructors decide once whether the names can form a file path, and reads
 * and writes give up early when they cannot.
 */
#include "kyobjects/SettingsStore.h"

#include "kycore/InputFile.h"

#include "kyobjects/KyText.h"
#include "core/AtomicFile.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// 4 MiB, the limit handed to the file reader. When the reader refuses a file, reads find no values
// and writes leave the file alone.
constexpr std::uintmax_t kMaxIniBytes = 4u << 20;

// Decoding is left to readString, so an entry that is only carried from the old file to the new
// one never passes through unescapeValue and escapeValue.
struct IniEntry {
    std::u16string key;  // full key path, groups separated by '/'
    std::string raw;     // the value exactly as written in the file (escaped)
};

// Works on UTF-16 units because escapeValue asks it about text not yet encoded as UTF-8.
bool isHex(char16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The -1 for any other character doubles as the test that ends a run of digits.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Key escaping as QSettings does it: letters, digits, '_', '-', '.' stay; '/' becomes '\';
// everything else %XX (Latin-1) or %UXXXX.
std::string escapeKey(std::u16string_view key)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Works per UTF-16 unit: "a b/ü" gives a%20b\%FC, and a character outside the BMP gives two %U
    // groups, which unescapeKey turns back into the same two units.
    for (char16_t ch : key) {
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
                   ch == '-' || ch == '.') {
            out += static_cast<char>(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += hex[ch / 16];
            out += hex[ch % 16];
        } else {
            out += "%U";
            out += hex[(ch >> 12) & 0xF];
            out += hex[(ch >> 8) & 0xF];
            out += hex[(ch >> 4) & 0xF];
            out += hex[ch & 0xF];
        }
    }
    return out;
}

// Reverses escapeKey but accepts more: a '%' without valid digits behind it stands for itself, so
// a malformed key still gets a name instead of an error.
std::u16string unescapeKey(std::string_view text)
{
    std::u16string out;
    std::size_t i = 0;
    // Reads exactly count hex digits, and fails rather than run past the end. After a failure
    // value may hold part of a number, so it counts only when the result is true.
    auto hexRun = [&](std::size_t from, std::size_t count, int& value) {
        if (from + count > text.size())
            return false;
        value = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const int h = hexValue(text[from + k]);
            if (h < 0)
                return false;
            value = value * 16 + h;
        }
        return true;
    };
    while (i < text.size()) {
        const char c = text[i];
        int v = 0;
        if (c == '\\') {
            out += u'/';
            ++i;
        } else if (c == '%' && i + 1 < text.size() && text[i + 1] == 'U' && hexRun(i + 2, 4, v)) {
            out += static_cast<char16_t>(v);
            i += 6;
        } else if (c == '%' && hexRun(i + 1, 2, v)) {
            out += static_cast<char16_t>(v);
            i += 3;
        } else {
            // Going through unsigned char makes a byte such as 0xE9 become U+00E9; a signed char
            // would extend it to 0xFFE9.
            out += static_cast<char16_t>(static_cast<unsigned char>(c));
            ++i;
        }
    }
    return out;
}

// Value escaping as QSettings does it for a string (UTF-8 output).
std::string escapeValue(std::u16string_view value)
{
    std::u16string text(value);
    // A single leading '@' marks a typed value in QSettings files, so a string that starts with
    // one gets a second: "@x" is stored as "@@x", and readString removes the extra one.
    if (!text.empty() && text[0] == u'@')
        text.insert(text.begin(), u'@');
    bool needsQuotes = false;
    // A numeric escape takes in as many digits as follow it. U+0001 followed by 'A' is therefore
    // written \x1\x41, since \x1A would read back as the one character U+001A. The flag stays set
    // through a whole run of hex digits.
    bool escapeNextIfDigit = false;
    std::string out;
    static const char* hex = "0123456789abcdef";
    auto appendHex = [&](char16_t ch) {
        out += "\\x";
        std::string digits;
        unsigned v = ch;
        do {
            digits.insert(digits.begin(), hex[v % 16]);
            v /= 16;
        } while (v);
        out += digits;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i];
        // Outside quotes ';' would start a comment and ',' a new list item when the value is read.
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        if (escapeNextIfDigit && isHex(ch)) {
            appendHex(ch);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case 0:
            out += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += static_cast<char>(ch);
            break;
        default:
            // Control characters without a letter escape of their own.
            if (ch <= 0x1F) {
                appendHex(ch);
                escapeNextIfDigit = true;
            } else {
                // Surrogate pairs go through the UTF-8 encoder together.
                std::size_t len = 1;
                if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size())
                    len = 2;
                out += ky::toUtf8(std::u16string_view(text).substr(i, len));
                // The loop's own increment accounts for the first unit, so only the second unit of
                // a pair is skipped here.
                i += len - 1;
            }
        }
    }
    // Both trim and unescapeValue drop unquoted blanks at the ends of a value. Only the space
    // needs the test, because a tab has already become \t.
    if (needsQuotes || (!out.empty() && (out.front() == ' ' || out.back() == ' ')))
        out = "\"" + out + "\"";
    return out;
}

// Unescapes a raw value into its list of strings (QSettings' reading rules: quotes, escapes,
// unquoted ',' separates items, unquoted ';' starts a comment).
std::vector<std::string> unescapeValue(std::string_view raw)
{
    // Starting with one item makes an empty value a single empty string, which readString accepts,
    // rather than an empty list.
    std::vector<std::string> items(1);
    bool inQuotes = false;
    bool sawAnything = false;
    std::size_t i = 0;
    // Leading blanks are not part of the value.
    while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t'))
        ++i;
    std::size_t trailingBlanks = 0;  // unquoted blanks at the end of the current item
    // Counts only blanks that are neither quoted nor escaped, and starts again at any other
    // character, so endItem can cut off exactly those at the end: in "a b  ,c" the first item
    // keeps its inner blank and loses two.
    auto put = [&](char c, bool quoted) {
        items.back() += c;
        trailingBlanks = (!quoted && (c == ' ' || c == '\t')) ? trailingBlanks + 1 : 0;
        sawAnything = true;
    };
    auto endItem = [&]() {
        items.back().resize(items.back().size() - trailingBlanks);
        trailingBlanks = 0;
    };
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '"') {
            inQuotes = !inQuotes;
            // Blanks before a quote are no longer at the end of the item, so they stay. Blanks
            // after the closing quote are counted afresh.
            trailingBlanks = 0;
            ++i;
            continue;
        }
        // Escapes count inside and outside quotes. A backslash that is the last byte has nothing
        // to escape and is taken as itself further down.
        if (c == '\\' && i + 1 < raw.size()) {
            const char e = raw[i + 1];
            i += 2;
            switch (e) {
            case 'a': put('\a', true); break;
            case 'b': put('\b', true); break;
            case 'f': put('\f', true); break;
            case 'n': put('\n', true); break;
            case 'r': put('\r', true); break;
            case 't': put('\t', true); break;
            case 'v': put('\v', true); break;
            case 'x': {
                unsigned v = 0;
                // The bound is checked before each step, so v is at most 0x10FFFF * 16 + 15 and
                // cannot overflow. Only the low 16 bits are used afterwards.
                while (i < raw.size() && hexValue(raw[i]) >= 0 && v <= 0x10FFFF) {
                    v = v * 16 + static_cast<unsigned>(hexValue(raw[i]));
                    ++i;
                }
                std::u16string one(1, static_cast<char16_t>(v & 0xFFFF));
                // Passed as quoted so that an escaped blank such as \x20 survives the trimming at
                // the end of the item.
                for (char b : ky::toUtf8(one))
                    put(b, true);
                break;
            }
            default:
                // Octal, which also covers the \0 that escapeValue writes: \101 runs through 1, 8
                // and 65 and gives 'A'.
                if (e >= '0' && e <= '7') {
                    unsigned v = static_cast<unsigned>(e - '0');
                    while (i < raw.size() && raw[i] >= '0' && raw[i] <= '7' && v < 0xFFFF) {
                        v = v * 8 + static_cast<unsigned>(raw[i] - '0');
                        ++i;
                    }
                    std::u16string one(1, static_cast<char16_t>(v & 0xFFFF));
                    for (char b : ky::toUtf8(one))
                        put(b, true);
                } else {
                    put(e, true);
                }
            }
            continue;
        }
        if (!inQuotes && c == ';')
            break;
        if (!inQuotes && c == ',') {
            endItem();
            items.emplace_back();
            ++i;
            // Blanks after a comma are skipped as at the start of the value, so "a, b" gives "a"
            // and "b".
            while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t'))
                ++i;
            continue;
        }
        put(c, inQuotes);
        ++i;
    }
    endItem();
    (void)sawAnything;
    return items;
}

// A missing, unreadable or refused file gives the same nullopt; writeRaw, which must tell them
// apart, checks for existence first.
std::optional<std::string> readFileBytes(const std::filesystem::path& path)
{
    std::string bytes;
    if (kycore::readInputFile(path, static_cast<std::size_t>(kMaxIniBytes), bytes) != kycore::InputStatus::Ok)
        return std::nullopt;
    return bytes;
}

// Also removes '\r' at the end, so files with CRLF line ends parse like those with LF.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Entries keep the order in which their keys first appear, and no key occurs twice. Lines that
// cannot be understood are skipped, so parsing has no failure result.
std::vector<IniEntry> parseIni(std::string_view bytes)
{
    std::vector<IniEntry> entries;
    std::u16string section;
    std::size_t pos = 0;
    // A UTF-8 byte order mark would otherwise become part of the first key or hide the '[' of the
    // first section.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        pos = 3;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string line(bytes.substr(pos, end - pos));
        pos = end + 1;
        // A line ending in an odd number of backslashes continues on the next line.
        for (;;) {
            std::string_view t = trim(line);
            std::size_t slashes = 0;
            while (slashes < t.size() && t[t.size() - 1 - slashes] == '\\')
                ++slashes;
            if (slashes % 2 == 0)
                break;
            if (pos >= bytes.size()) {
                // A continuation with nothing after it: kept, the backslash would swallow the
                // next line this store appends.
                line = std::string(t.substr(0, t.size() - 1));
                break;
            }
            // t points into line, so the shortened text is built as a separate string before line
            // is overwritten. The loop then tests the joined line again, as the added part may
            // itself continue.
            line = std::string(t.substr(0, t.size() - 1));
            std::size_t next = bytes.find('\n', pos);
            if (next == std::string_view::npos)
                next = bytes.size();
            line += std::string(bytes.substr(pos, next - pos));
            pos = next + 1;
        }
        const std::string_view t = trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#')
            continue;
        if (t[0] == '[') {
            const std::size_t close = t.find(']');
            // Without a ']' the rest of the line is the name; text after a ']' is ignored.
            std::u16string name = unescapeKey(t.substr(1, close == std::string_view::npos ? t.size() - 1 : close - 1));
            // Keys under [General] have no group. A group really called General is spelt %General,
            // which unescapeKey leaves intact because 'G' is not a hex digit.
            if (name == u"General")
                name.clear();
            else if (name == u"%General")
                name = u"General";
            section = name;
            continue;
        }
        // The first '=' ends the key, since escapeKey writes an '=' within a key as %3D. Later
        // ones belong to the value.
        const std::size_t eq = t.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::u16string key = unescapeKey(trim(t.substr(0, eq)));
        if (key.empty())
            continue;
        if (!section.empty())
            key = section + u"/" + key;
        IniEntry entry{std::move(key), std::string(trim(t.substr(eq + 1)))};
        bool replaced = false;
        // The last of several lines with the same key wins, but keeps the place of the first.
        for (auto& e : entries) {
            if (e.key == entry.key) {
                e.raw = entry.raw;
                replaced = true;
            }
        }
        if (!replaced)
            entries.push_back(std::move(entry));
    }
    return entries;
}

// Writes what parseIni reads back as the same keys and values. Sections exist only through their
// entries, so one whose last entry was removed disappears.
std::string serialiseIni(const std::vector<IniEntry>& entries)
{
    // Sections in order of first appearance, [General] first, as QSettings groups them.
    std::vector<std::u16string> sections;
    // Only the first part of a key names the section; the rest stays in the key.
    // "View/Recent/Count" is written under [View] as Recent\Count.
    auto sectionOf = [](const std::u16string& key) {
        const auto slash = key.find(u'/');
        return slash == std::u16string::npos ? std::u16string() : key.substr(0, slash);
    };
    for (const auto& e : entries) {
        const auto s = sectionOf(e.key);
        bool known = false;
        for (const auto& k : sections)
            known = known || k == s;
        if (!known) {
            if (s.empty())
                sections.insert(sections.begin(), s);
            else
                sections.push_back(s);
        }
    }
    std::string out;
    for (const auto& s : sections) {
        if (!out.empty())
            out += '\n';
        // The two spellings must stay distinct, or keys of a group named General would lose their
        // group on the next read.
        if (s.empty())
            out += "[General]\n";
        else if (s == u"General")
            out += "[%General]\n";
        else
            out += "[" + escapeKey(s) + "]\n";
        for (const auto& e : entries) {
            if (sectionOf(e.key) != s)
                continue;
            // The one added skips the '/' after the section name.
            const std::u16string rest = s.empty() ? e.key : e.key.substr(s.size() + 1);
            out += escapeKey(rest) + "=" + e.raw + "\n";
        }
    }
    return out;
}

// A separator in a name would reach into another group, so names are single key parts. Groups are
// chosen through the constructors.
bool validName(std::u16string_view name)
{
    if (name.empty())
        return false;
    for (char16_t c : name)
        if (c == 0 || c == u'/' || c == u'\\')
            return false;
    return true;
}

}  // namespace

// Takes a registry path: HKCU\Software\Org\App\View\Recent gives organisation Org, application App
// and group View/Recent. Both kinds of slash separate, and repeated or trailing ones add no empty
// parts.
SettingsStore::SettingsStore(std::u16string_view keyPath)
{
    std::vector<std::u16string> parts;
    std::u16string current;
    for (char16_t c : keyPath) {
        if (c == u'\\' || c == u'/') {
            if (!current.empty())
                parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        parts.push_back(current);
    // Folds ASCII letters only, enough for the fixed names compared below. The organisation,
    // application and group keep their case.
    auto upper = [](std::u16string s) {
        for (auto& c : s)
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - u'a' + u'A');
        return s;
    };
    // Any other root, or a path that stops before the application, returns before the names and
    // validity are set.
    if (parts.size() < 4 || (upper(parts[0]) != u"HKEY_CURRENT_USER" && upper(parts[0]) != u"HKCU") ||
        upper(parts[1]) != u"SOFTWARE")
        return;
    m_Organisation = ky::toUtf8(parts[2]);
    m_Application = ky::toUtf8(parts[3]);
    for (std::size_t i = 4; i < parts.size(); ++i) {
        if (!m_Group.empty())
            m_Group += '/';
        m_Group += ky::toUtf8(parts[i]);
    }
    // These names become path components, where "." and ".." would lead to a different folder.
    m_bValid = m_Organisation != "." && m_Organisation != ".." && m_Application != "." && m_Application != "..";
}

SettingsStore::SettingsStore(std::string organisation, std::string application, std::string group)
    : m_Organisation(std::move(organisation)), m_Application(std::move(application)), m_Group(std::move(group))
{
    // A '/' would add path components of its own. The other constructor need not test for it,
    // having split its path there.
    m_bValid = !m_Organisation.empty() && !m_Application.empty() && m_Organisation.find('/') == std::string::npos &&
               m_Application.find('/') == std::string::npos && m_Organisation != "." && m_Organisation != ".." &&
               m_Application != "." && m_Application != "..";
    // Key building adds its own '/' after the group, and a doubled one would match no key formed
    // from a clean group.
    while (!m_Group.empty() && m_Group.back() == '/')
        m_Group.pop_back();
}

// A relative XDG_CONFIG_HOME is ignored, as it would depend on the working directory. Without HOME
// the result is /.config.
std::filesystem::path SettingsStore::configFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg);
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/") / ".config";
}

std::filesystem::path SettingsStore::filePath() const
{
    // The suffix is joined to the name as text, so an application called Tool.2 gives Tool.2.ini.
    return configFolder() / m_Organisation / (m_Application + ".ini");
}

// Returns the value still escaped. The key is compared exactly, including case: group A/B and name
// C look for "A/B/C", which the file holds as B\C under [A].
std::optional<std::string> SettingsStore::readRaw(std::u16string_view name) const
{
    if (!m_bValid || !validName(name))
        return std::nullopt;
    const auto bytes = readFileBytes(filePath());
    if (!bytes)
        return std::nullopt;
    std::u16string key = m_Group.empty() ? std::u16string(name) : ky::fromUtf8(m_Group) + u"/" + std::u16string(name);
    for (const auto& e : parseIni(*bytes))
        if (e.key == key)
            return e.raw;
    return std::nullopt;
}

std::optional<std::u16string> SettingsStore::readString(std::u16string_view name) const
{
    const auto raw = readRaw(name);
    if (!raw)
        return std::nullopt;
    const auto items = unescapeValue(*raw);
    // An unquoted comma makes the value a list, which is not reported as a string.
    if (items.size() != 1)
        return std::nullopt;
    std::string value = items[0];
    // The doubled '@' must be tested first, since such a value also starts with a single one.
    if (value.rfind("@@", 0) == 0)
        value.erase(0, 1);
    else if (!value.empty() && value[0] == '@')
        return std::nullopt;  // a typed value (byte array, variant) is not a string
    return ky::fromUtf8(value);
}

// Goes through readString, so a quoted number is read too. Anything that is not wholly a 32-bit
// decimal integer gives nullopt.
std::optional<std::int32_t> SettingsStore::readInt(std::u16string_view name) const
{
    const auto text = readString(name);
    if (!text)
        return std::nullopt;
    std::string ascii;
    for (char16_t c : *text) {
        // Rejected before narrowing, which could turn another character into a digit: U+0131 would
        // become '1'.
        if (c > 0x7F)
            return std::nullopt;
        ascii += static_cast<char>(c);
    }
    std::string_view t = trim(ascii);
    // from_chars accepts a leading '-' but not a '+'.
    if (!t.empty() && t[0] == '+')
        t.remove_prefix(1);
    std::int32_t value = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The number must reach the end of the text: "12px" stops early and 2147483648 is out of
    // range, so both fail.
    if (ec != std::errc() || ptr != t.data() + t.size() || t.empty())
        return std::nullopt;
    return value;
}

// Lists the values directly in the group, in the order of the parsed entries. With group View,
// "View/Zoom" gives Zoom, while "View/Recent/Count" lies a level deeper and is left out.
std::vector<std::u16string> SettingsStore::valueNames() const
{
    std::vector<std::u16string> names;
    if (!m_bValid)
        return names;
    const auto bytes = readFileBytes(filePath());
    if (!bytes)
        return names;
    const std::u16string prefix = m_Group.empty() ? std::u16string() : ky::fromUtf8(m_Group) + u"/";
    for (const auto& e : parseIni(*bytes)) {
        if (e.key.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::u16string rest = e.key.substr(prefix.size());
        if (rest.find(u'/') == std::u16string::npos)
            names.push_back(rest);
    }
    return names;
}

// Sets the value, or removes it when escaped is empty. The caller supplies text already in file
// form, since it is written out unchanged.
bool SettingsStore::writeRaw(std::u16string_view name, const std::optional<std::string>& escaped)
{
    if (!m_bValid || !validName(name))
        return false;
    const auto path = filePath();
    std::vector<IniEntry> entries;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        const auto bytes = readFileBytes(path);
        if (!bytes)
            return false;  // an unreadable or oversized file is not overwritten blindly
        entries = parseIni(*bytes);
    }
    const std::u16string key = m_Group.empty() ? std::u16string(name) : ky::fromUtf8(m_Group) + u"/" + std::u16string(name);
    bool found = false;
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->key == key) {
            found = true;
            if (!escaped) {
                // erase returns the entry after the removed one, so the increment below must be
                // skipped.
                it = entries.erase(it);
                continue;
            }
            it->raw = *escaped;
        }
        ++it;
    }
    // Removing a value that is not there succeeds without creating or rewriting the file.
    if (!found && !escaped)
        return true;
    if (!found)
        entries.push_back({key, *escaped});
    // Before the first write the organisation's folder may not exist yet.
    std::filesystem::create_directories(path.parent_path(), ec);
    return ky::writeFileAtomically(path, serialiseIni(entries));
}

bool SettingsStore::writeString(std::u16string_view name, std::u16string_view value)
{
    return writeRaw(name, escapeValue(value));
}

bool SettingsStore::writeInt(std::u16string_view name, std::int32_t value)
{
    // Decimal digits and '-' need no escaping, so the text goes straight to writeRaw.
    return writeRaw(name, std::to_string(value));
}

bool SettingsStore::remove(std::u16string_view name)
{
    return writeRaw(name, std::nullopt);
}
