/*
 * Reads and writes one key's values as text, converting between QString and the UTF-16 strings the
 * store takes. Integer reads go through readString, so both readers tell absent from wrong kind in
 * the same way, while writes hand the store's own result back.
 */
#include "SettingsKey.h"

#include <kyobjects/SettingsStore.h>

#include <algorithm>

namespace zem {

namespace {
std::u16string text(const QString& value) { return value.toStdU16String(); }
}  // namespace

SettingsKey::SettingsKey(const QString& keyPath) : m_store(std::make_unique<SettingsStore>(text(keyPath))) {}

// Defined here because unique_ptr needs the complete SettingsStore type to delete it, and the
// header only declares that type.
SettingsKey::~SettingsKey() = default;

QString SettingsKey::productKeyPath() {
    return QString::fromStdU16String(std::u16string(SettingsStore::kProductKey));
}

bool SettingsKey::isValid() const { return m_store->isValid(); }

bool SettingsKey::isPresent(const std::u16string& name) const {
    const std::vector<std::u16string> names = m_store->valueNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

SettingsKey::Read SettingsKey::readString(const QString& name, QString& value) const {
    const std::u16string key = text(name);
    const std::optional<std::u16string> stored = m_store->readString(key);
    // A list or a typed value is there, but it is not the text that was written.
    if (!stored) return isPresent(key) ? Read::WrongKind : Read::Absent;
    value = QString::fromStdU16String(*stored);
    return Read::Value;
}

SettingsKey::Read SettingsKey::readInt32(const QString& name, std::int32_t& value) const {
    QString stored;
    const Read read = readString(name, stored);
    if (read != Read::Value) return read;
    bool ok = false;
    // Surrounding blanks are accepted, so " 1033 " reads as 1033, but "12abc" or a number beyond
    // int gives WrongKind and leaves the caller's value untouched.
    const int number = stored.trimmed().toInt(&ok, 10);
    if (!ok) return Read::WrongKind;
    value = number;
    return Read::Value;
}

bool SettingsKey::writeInt32(const QString& name, std::int32_t value) { return m_store->writeInt(text(name), value); }

bool SettingsKey::writeString(const QString& name, const QString& value) {
    return m_store->writeString(text(name), text(value));
}

}  // namespace zem
