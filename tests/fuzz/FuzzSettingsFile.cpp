// libFuzzer harness of the settings file: any file is read without fault, and writing one value
// keeps every other value as it read before and reads back the value written.
#include "kyobjects/SettingsStore.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool configured = [] {
        const auto home = std::filesystem::temp_directory_path() / ("zem-fuzz-settings-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home);
        ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        return true;
    }();
    (void)configured;
    SettingsStore store(u"HKEY_CURRENT_USER\\Software\\Fuzz\\Settings");
    std::filesystem::create_directories(store.filePath().parent_path());
    {
        std::ofstream out(store.filePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    std::map<std::u16string, std::optional<std::u16string>> before;
    for (const auto& name : store.valueNames()) {
        before[name] = store.readString(name);
        (void)store.readInt(name);
    }
    const std::u16string name = before.count(u"Embed") ? u"Search" : u"Embed";
    if (!store.writeString(name, u"a\\b;c\"d=e\ne"))
        return 0;
    if (store.readString(name) != std::u16string(u"a\\b;c\"d=e\ne"))
        std::abort(); // the value written is not what reads back
    for (const auto& [key, value] : before)
        if (key != name && store.readString(key) != value)
            std::abort(); // another value changed
    return 0;
}
