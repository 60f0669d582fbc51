/*
 * Finds files by name and answers one stored preference. FindPath tries an absolute path first and
 * then a list of folders: those from the "Search" setting, the drawing folder, and the data
 * folders, which are mostly derived from where the loaded module lies. FindFile wraps it for
 * callers with character buffers. Settings are not cached, so a change takes effect at the next
 * call.
 */
#include "kyobjects/CKyToolkit.h"

#include "kyobjects/SettingsStore.h"

#include <dlfcn.h>

namespace {

bool isFile(const std::filesystem::path& p)
{
    std::error_code ec;
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

// "kycore.dll" -> "libkycore.so": the same module under this platform's naming.
std::filesystem::path platformName(const std::filesystem::path& name)
{
    std::string ext = name.extension().string();
    for (auto& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".dll")
        return {};
    return std::filesystem::path("lib" + name.stem().string() + ".so");
}

// The ';' appended to the list closes its last item. In the settings file such a list must be
// quoted, as writeString does it, because a bare ';' starts a comment.
std::vector<std::filesystem::path> searchFolders()
{
    std::vector<std::filesystem::path> folders;
    const auto search = SettingsStore().readString(u"Search");
    if (!search)
        return folders;
    std::u16string part;
    for (char16_t c : *search + u";") {
        if (c == u';') {
            if (!part.empty())
                folders.push_back(ky::toPath(part));
            part.clear();
        } else {
            part += c;
        }
    }
    return folders;
}

}  // namespace

CKyToolkit::CKyToolkit() = default;

// dladdr on the function's own address names the binary that contains it, whichever program loaded
// it.
std::filesystem::path CKyToolkit::ModuleFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&CKyToolkit::ModuleFolder), &info) == 0 || !info.dli_fname)
        return {};
    std::error_code ec;
    auto path = std::filesystem::weakly_canonical(std::filesystem::path(info.dli_fname), ec);
    if (ec)
        path = std::filesystem::path(info.dli_fname);
    return path.parent_path();
}

std::vector<std::filesystem::path> CKyToolkit::DataFolders()
{
    std::vector<std::filesystem::path> folders;
    const auto module = ModuleFolder();
    if (!module.empty()) {
        folders.push_back(module / "data");
        folders.push_back(module);
        folders.push_back(module.parent_path() / "share" / "zem");
    }
#ifdef ZEM_DATA_INSTALL_DIR
    folders.emplace_back(ZEM_DATA_INSTALL_DIR);
#endif
    return folders;
}

std::filesystem::path CKyToolkit::FindPath(std::u16string_view name) const
{
    if (name.empty())
        return {};
    const std::filesystem::path given = ky::toPath(name);
    if (given.is_absolute() && isFile(given))
        return given;
    // An absolute path that does not exist is not given up: its bare file name is looked for in
    // the folders.
    const std::filesystem::path fileName = given.filename();
    const std::filesystem::path alias = platformName(fileName);

    std::vector<std::filesystem::path> folders = searchFolders();
    if (!m_DrawingFolder.empty())
        folders.push_back(m_DrawingFolder);
    for (auto& f : DataFolders())
        folders.push_back(std::move(f));

    // An earlier folder wins over a closer match in a later one. Within a folder, maps/a.png is
    // tried before a.png, and a .dll name last in its .so form.
    for (const auto& folder : folders) {
        if (!given.is_absolute() && isFile(folder / given))
            return folder / given;
        if (!fileName.empty() && isFile(folder / fileName))
            return folder / fileName;
        if (!alias.empty() && isFile(folder / alias))
            return folder / alias;
    }
    return {};
}

// path must have room for kKyPathChars characters.
int CKyToolkit::FindFile(const KyChar* name, KyChar* path)
{
    if (!name || !path)
        return 0;
    const std::u16string_view text(name, ky::boundedLength(name, 32768));
    const auto found = FindPath(text);
    if (found.empty())
        return 0;
    return ky::copyText(ky::fromPath(found), path, kKyPathChars) ? 1 : 0;
}

int CKyToolkit::AutoEmbed() const
{
    // A missing or unreadable value counts as on; any number but 0 gives 1.
    const auto value = SettingsStore().readInt(u"Embed");
    return value ? (*value != 0 ? 1 : 0) : 1;
}
