// CKyToolkit::ConvertOldMaterialLib: legacy material library entries to material files.
#include "CConvertMaterialLibNotify.h"
#include "CKyLegacyLib.h"
#include "CKyMaterial.h"
#include "CKyMaterialFile.h"
#include "CKyToolkit.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// One library entry with its path. data points into the library's node list, so the CKyLegacyLib
// must outlive the entry and must not be reopened meanwhile.
struct Entry {
    std::vector<std::u16string> folders;  // from the library's root down
    std::u16string key;
    const std::vector<std::uint8_t>* data = nullptr;
};

// Walks the tree depth first and lists a folder's subfolders before its own entries. folders is a
// shared stack holding the path to the current position; each entry copies it. A folder without a
// key is skipped with all its content.
void collect(CKyLegacyLib& lib, int position, std::vector<std::u16string>& folders, std::vector<Entry>& out) {
    lib.SetThis(position);
    if (lib.Child()) {
        do {
            const int q = lib.This();
            if (const KyChar* k = lib.Key()) {
                folders.emplace_back(k);
                collect(lib, q, folders, out);
                folders.pop_back();
                // The recursive call moved the library's cursor, and Next needs it back on this
                // folder to find the sibling.
                lib.SetThis(q);
            }
        } while (lib.Next());
    }
    // Returns to the folder itself, since Leaf searches below the cursor and the loop above has
    // moved it.
    lib.SetThis(position);
    if (lib.Leaf()) {
        do {
            if (const KyChar* k = lib.Key()) out.push_back({folders, k, &lib.Data()});
        } while (lib.Next());
    }
}

// A library name as one file-name part: separators and control characters become "_", and the
// names "." and ".." are refused.
std::optional<std::u16string> fileNamePart(std::u16string name) {
    // With separators replaced, a name stays a single path component: "a/b" becomes "a_b" rather
    // than a folder and a file.
    for (char16_t& c : name)
        if (c == u'/' || c == u'\\' || c < 0x20) c = u'_';
    if (name.empty() || name == u"." || name == u"..") return std::nullopt;
    return name;
}

// Reads exactly count numbers separated by spaces, as in "0.5 0.2 1". Anything left over except
// spaces and carriage returns fails. On failure out may already be partly filled.
bool parseFloats(std::string_view text, float* out, int count) {
    for (int i = 0; i < count; ++i) {
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out[i]);
        // from_chars also accepts "inf" and "nan", which the finite test turns away.
        if (error != std::errc() || !std::isfinite(out[i])) return false;
        text.remove_prefix(std::size_t(end - text.data()));
    }
    while (!text.empty() && (text.front() == ' ' || text.front() == '\r')) text.remove_prefix(1);
    return text.empty();
}

bool inUnit(float v) { return v >= 0.0f && v <= 1.0f; }

// A legacy material record: UTF-8 lines "name=value" (docs/formats.md). Unknown names are
// skipped; a known name with a bad value refuses the record.
bool readRecord(const std::vector<std::uint8_t>& data, CKyMaterial& m) {
    // Settings are applied as the lines are read, so a refused record leaves m partly changed and
    // the caller must drop it. Empty data is accepted and changes nothing.
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a line break; the remaining text then becomes empty and ends the
        // loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return false;
        const std::string_view name = line.substr(0, eq), value = line.substr(eq + 1);
        float v[3];
        if (name == "color") {
            // The range test follows the parse in the same condition, so v is only looked at once
            // it has been filled.
            if (!parseFloats(value, v, 3) || !inUnit(v[0]) || !inUnit(v[1]) || !inUnit(v[2])) return false;
            m.SetColor(v[0], v[1], v[2]);
        } else if (name == "reflection" || name == "sharpness" || name == "transparency") {
            if (!parseFloats(value, v, 1) || !inUnit(v[0])) return false;
            if (name == "reflection") m.SetReflectionIntensity(v[0]);
            if (name == "sharpness") m.SetReflectionSharpness(v[0]);
            if (name == "transparency") m.SetTransparency(v[0]);
        } else if (name == "ior") {
            if (!parseFloats(value, v, 1) || v[0] < 1.0f || v[0] > 3.0f) return false;
            m.SetIOR(v[0]);
        } else if (name == "metallic" || name == "glossy") {
            if (value != "0" && value != "1") return false;
            if (name == "metallic") m.SetHighlightType(value == "1" ? CKyMaterial::kMetallic : CKyMaterial::kWhite);
            if (name == "glossy") m.SetGlossy(value == "1" ? 1 : 0);
        }
    }
    return true;
}

}  // namespace

// Returns the number of files written, or -1 when the library cannot be opened or is not a
// material library. Entries are collected first so that the total is known for progress reports. A
// notify that returns 0 stops the work before the next entry; kFinished is reported in every case.
int CKyToolkit::ConvertOldMaterialLib(const KyChar* path, int bFolders, int bReplace, CConvertMaterialLibNotify* notify) {
    CKyLegacyLib lib;
    const bool opened = path && lib.Open(path) && lib.LibraryKind() == CKyLegacyLib::kMaterialLibrary;
    std::vector<Entry> entries;
    std::vector<std::u16string> folders;
    if (opened) collect(lib, 0, folders, entries);
    const int total = int(entries.size());
    const auto report = [notify](int action, int done, int all) { return notify ? notify->Notify(action, done, all) : 1; };
    if (!opened) {
        report(CConvertMaterialLibNotify::kFinished, 0, 0);
        return -1;
    }
    const std::filesystem::path library = ky::toPath(path);
    // The output folder lies beside the library and has its name without the extension:
    // "old/metals.lib" gives "old/metals".
    const std::filesystem::path target = library.parent_path() / library.stem();
    int written = 0, done = 0;
    bool goOn = report(CConvertMaterialLibNotify::kStart, 0, total) != 0;
    for (const Entry& entry : entries) {
        if (!goOn) break;
        std::filesystem::path folder = target;
        bool usable = true;
        if (bFolders)
            for (const std::u16string& f : entry.folders) {
                const auto part = fileNamePart(f);
                // One refused folder name rules out the entry for good, even if later parts are
                // fine.
                usable = usable && part.has_value();
                if (part) folder /= ky::toPath(*part);
            }
        const auto name = fileNamePart(entry.key);
        CKyMaterial material;
        // The material keeps the original key, while the file name uses the cleaned form.
        material.SetName(entry.key.c_str(), 1);
        if (usable && name && readRecord(*entry.data, material)) {
            const std::filesystem::path file = folder / ky::toPath(*name + u".KyMaterial");
            std::error_code error;
            std::filesystem::create_directories(folder, error);
            const bool exists = std::filesystem::exists(file, error);
            // Without bReplace an existing file is kept, including one written earlier in this
            // run. Without bFolders equal keys from different folders meet in one file name, so
            // only the first is written; with bReplace the last one wins and each write counts.
            if (!error && (bReplace || !exists) &&
                CKyMaterialFile::Write(material, ky::fromPath(file).c_str()) == CKyMaterialFile::kOk)
                ++written;
        }
        // Counts refused and skipped entries as well, so progress reaches the total even when
        // fewer files are written.
        ++done;
        goOn = report(CConvertMaterialLibNotify::kProgress, done, total) != 0;
    }
    report(CConvertMaterialLibNotify::kFinished, done, total);
    return written;
}
