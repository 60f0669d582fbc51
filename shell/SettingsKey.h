// One key of the per-user settings store, named by its registry-style path
// "HKEY_CURRENT_USER\Software\<Org>\<App>[\<Sub>...]". UI thread only.
// The store is an INI file in the user's configuration folder
// ($XDG_CONFIG_HOME/<Org>/<App>.ini); sub-keys below the application are INI groups.
// Reads tell an absent value from one of another kind; writes report failure and callers that
// are told to ignore failures simply do.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class QSettings;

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
    bool isValid() const { return m_settings != nullptr; }

    enum class Read { Absent, Value, WrongKind };
    Read readInt32(const QString& name, std::int32_t& value) const;
    Read readString(const QString& name, QString& value) const;

    bool writeInt32(const QString& name, std::int32_t value);
    bool writeString(const QString& name, const QString& value);

private:
    QString entryName(const QString& name) const;
    bool flush();

    std::unique_ptr<QSettings> m_settings;
    QString m_group;
};

}  // namespace zem
