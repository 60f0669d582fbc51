// The per-user settings store: named string and 32-bit number values under a key path of the
// form "HKEY_CURRENT_USER\Software\<Org>\<App>[\<Group>...]".
//
// The values live in an INI file that Qt's QSettings(IniFormat, UserScope, Org, App) reads and
// writes as well: $XDG_CONFIG_HOME/<Org>/<App>.ini (or ~/.config/<Org>/<App>.ini), top-level
// values in the [General] section, a sub-key's values in the section named after it, keys and
// values escaped as QSettings escapes them. Every write re-reads the file, changes one value,
// keeps everything else and replaces the file atomically (temporary file beside it, then a
// rename), so a failed write leaves the previous file.
//
// Any thread may use its own SettingsStore; one object is not meant to be shared between
// threads while it is written. Nothing is cached: every read looks at the file.
#pragma once

#include "KyVersion.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KY_EXPORT SettingsStore {
public:
    // The product's own key, holding "Search", "Embed", "Farm" and "LCID".
    static constexpr std::u16string_view kProductKey = u"HKEY_CURRENT_USER\\Software\\Caldmoor\\Solvane Zem";

    // A store for a registry-style key path (backslashes; the hive and "Software" are required,
    // compared without regard to case). An unusable path makes an invalid store whose reads
    // find nothing and whose writes fail.
    explicit SettingsStore(std::u16string_view keyPath = kProductKey);
    // A store for an organisation and application directly; group may name a sub-key
    // ("Sub" or "Sub/Deeper"), empty for the top level.
    SettingsStore(std::string organisation, std::string application, std::string group = {});

    bool isValid() const { return m_bValid; }
    const std::string& organisation() const { return m_Organisation; }
    const std::string& application() const { return m_Application; }
    const std::string& group() const { return m_Group; }

    // The INI file this store reads and writes.
    std::filesystem::path filePath() const;
    // $XDG_CONFIG_HOME when set and absolute, else $HOME/.config.
    static std::filesystem::path configFolder();

    // A string value; nothing when absent or unreadable.
    std::optional<std::u16string> readString(std::u16string_view name) const;
    // A 32-bit number; nothing when absent, unreadable or not a decimal number in range.
    std::optional<std::int32_t> readInt(std::u16string_view name) const;
    // The names of the values directly under this key.
    std::vector<std::u16string> valueNames() const;

    // Write or remove one value; false when the file could not be written (nothing changed).
    bool writeString(std::u16string_view name, std::u16string_view value);
    bool writeInt(std::u16string_view name, std::int32_t value);
    bool remove(std::u16string_view name);

private:
    std::optional<std::string> readRaw(std::u16string_view name) const;
    bool writeRaw(std::u16string_view name, const std::optional<std::string>& escaped);

    std::string m_Organisation;
    std::string m_Application;
    std::string m_Group;
    bool m_bValid = false;
};
