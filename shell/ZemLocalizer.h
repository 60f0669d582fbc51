// The localizer: chooses the user's language, loads the language file into the dialog dictionary
// and a string table, and translates windows from the dictionary. UI thread only for Init and the
// translation; after Init the dictionary is only read. The module keeps one instance in
// WinFormsLocalizer::m_pLocalizer. Owns its dictionary; the string array passed to Init belongs to
// the caller, which owns every entry written into it (malloc'ed, freed with free).
#pragma once

#include "ZemStringTable.h"

#include <QByteArray>
#include <QHash>
#include <QString>

class QWidget;

class ZemLocalizer {
public:
    // Language files larger than this are refused unread.
    static constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;

    ZemLocalizer();

    // Init with no settings key of its own.
    int Init(const QString& pPrefix, ZChar** StringTable, int tableSize = ZemStringTable::kModuleSize);
    // Chooses the language (key file, then pKey, then the current culture) and loads
    // pPrefix + "_" + language + ".xml". Numbers outside 0..tableSize-1 are refused and skipped.
    // Returns 1 on success, 0 when the file is missing or malformed or loading stopped.
    int Init(const QString& pPrefix, const ZChar* pKey, ZChar** StringTable,
             int tableSize = ZemStringTable::kModuleSize);

    // The language code of a Windows locale identifier; "ENG" for any identifier not in the table.
    static QString LCIDtoLanguage(int lcid);

    // Loads the content of a language file. 1 when all of it was taken, 0 when the document is not
    // well-formed (nothing is taken) or loading stopped at a broken entry (what came before stays).
    int Load(const QByteArray& document, ZChar** StringTable, int tableSize);

    // Translates a window and all its controls from the dictionary; nothing when it is empty.
    void LocalizeForm(QWidget* window) const;
    void LocalizeControlTree(const QString& formName, const QString& className, QWidget* control) const;

    QHash<QString, QString> m_dialogDictionary;
    // Why the last Init or Load took nothing or stopped ("line 12: ..."); empty after a full load.
    // Init also writes it, with the file's path, to stderr when a language other than English
    // could not be loaded.
    QString m_LoadError;
    bool m_UsingWindowsLCID = false;
    QString m_Language;

    // Where "ZemRegKey.txt" is looked for: the module's folder unless set otherwise.
    QString m_KeyFileFolder;

private:
    enum class LcidSource { None, Found, Invalid };
    LcidSource configuredLcid(const ZChar* pKey, int& lcid) const;
};
