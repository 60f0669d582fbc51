// One key of the per-user settings store, named by its registry-style path
// "HKEY_CURRENT_USER\Software\<Org>\<App>[\<Sub>...]", for the windows library: a thin layer over
// the document model's SettingsStore (an INI file that QSettings reads as well, at
// $XDG_CONFIG_HOME/<Org>/<App>.ini) that tells an absent value from one of another kind.
// UI thread only. Writes report failure; callers that are told to ignore failures simply do.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class SettingsStore;

namespace zem {

class SettingsKey {
public:
    explicit SettingsKey(const QString& keyPath);
    ~SettingsKey();
    SettingsKey(const SettingsKey&) = delete;
    SettingsKey& operator=(const SettingsKey&) = delete;

    // The product's own key, which the options window writes and the key file names.
    static QString productKeyPath();

    // False for a path outside HKEY_CURRENT_USER\Software\<Org>\<App>.
    bool isValid() const;

    enum class Read { Absent, Value, WrongKind };
    Read readInt32(const QString& name, std::int32_t& value) const;
    Read readString(const QString& name, QString& value) const;

    bool writeInt32(const QString& name, std::int32_t value);
    bool writeString(const QString& name, const QString& value);

private:
    bool isPresent(const std::u16string& name) const;

    std::unique_ptr<SettingsStore> m_store;
};

}  // namespace zem
