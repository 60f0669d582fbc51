#include "SettingsKey.h"

#include <QSettings>
#include <QStringList>

namespace zem {

SettingsKey::SettingsKey(const QString& keyPath) {
    QStringList parts = keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.size() < 4 || parts[0].compare(u"HKEY_CURRENT_USER", Qt::CaseInsensitive) != 0 ||
        parts[1].compare(u"Software", Qt::CaseInsensitive) != 0)
        return;
    m_settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, parts[2],
                                             parts[3]);
    m_group = parts.mid(4).join(QLatin1Char('/'));
}

SettingsKey::~SettingsKey() = default;

QString SettingsKey::productKeyPath() {
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\Caldmoor\\Solvane Zem");
}

QString SettingsKey::entryName(const QString& name) const {
    return m_group.isEmpty() ? name : m_group + QLatin1Char('/') + name;
}

SettingsKey::Read SettingsKey::readInt32(const QString& name, std::int32_t& value) const {
    if (!m_settings) return Read::Absent;
    const QVariant stored = m_settings->value(entryName(name));
    if (!stored.isValid()) return Read::Absent;
    // Read from the file a value is text; written in this process it may still be a number.
    bool ok = false;
    int number = 0;
    switch (stored.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        number = stored.toInt(&ok);
        break;
    case QMetaType::QString: number = stored.toString().trimmed().toInt(&ok); break;
    default: break;
    }
    if (!ok) return Read::WrongKind;
    value = number;
    return Read::Value;
}

SettingsKey::Read SettingsKey::readString(const QString& name, QString& value) const {
    if (!m_settings) return Read::Absent;
    const QVariant stored = m_settings->value(entryName(name));
    if (!stored.isValid()) return Read::Absent;
    // An INI value holding an unquoted comma comes back as a list: not the text we wrote.
    if (stored.typeId() != QMetaType::QString) return Read::WrongKind;
    value = stored.toString();
    return Read::Value;
}

bool SettingsKey::writeInt32(const QString& name, std::int32_t value) {
    if (!m_settings) return false;
    m_settings->setValue(entryName(name), static_cast<int>(value));
    return flush();
}

bool SettingsKey::writeString(const QString& name, const QString& value) {
    if (!m_settings) return false;
    m_settings->setValue(entryName(name), value);
    return flush();
}

bool SettingsKey::flush() {
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

}  // namespace zem
