#include "LocalizerEntry.h"

#include "ModuleFolder.h"
#include "WinFormsLocalizer.h"
#include "ZemLocalizer.h"
#include "ZemStringTable.h"

#include "kyobjects/KyLog.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace zem {

namespace {
// Owned here for the life of the module; WinFormsLocalizer exposes them.
std::unique_ptr<ZemLocalizer>& moduleLocalizer() {
    static std::unique_ptr<ZemLocalizer> localizer;
    return localizer;
}
std::unique_ptr<ZemStringTable>& moduleTable() {
    static std::unique_ptr<ZemStringTable> table;
    return table;
}

QString modulePath(const QString& prefix) { return moduleFolder() + QLatin1Char('/') + prefix; }

std::unique_ptr<QTranslator>& qtTranslator() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

// The Qt locale name of a language code, for Qt's own texts (file dialogs, standard buttons).
QString qtLocaleName(const QString& language) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"DEU", "de"}, {"ESP", "es"}, {"FRA", "fr"}, {"ITA", "it"}, {"CS-CZ", "cs"},
        {"ZH-CN", "zh_CN"}, {"ZH-TW", "zh_TW"}, {"PL-PL", "pl"}, {"KO-KR", "ko"}, {"JA-JP", "ja"}};
    for (const auto& [code, name] : kNames)
        if (language == QLatin1String(code)) return QString::fromLatin1(name);
    return QString();
}

// Qt's own translations for the language in use (Debian's qt6-translations-l10n), replacing
// those of an earlier start-up; none for English or when the application has not started.
void installQtTranslations(const QString& language) {
    if (!QCoreApplication::instance()) return;
    if (qtTranslator()) {
        QCoreApplication::removeTranslator(qtTranslator().get());
        qtTranslator().reset();
    }
    const QString locale = qtLocaleName(language);
    if (locale.isEmpty()) return;
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_") + locale, folder)) {
        ky::log::warning(ky::log::kLanguage, QStringLiteral("Qt's translations for %1 are not installed in %2")
                                                 .arg(locale, folder)
                                                 .toStdString());
        return;
    }
    QCoreApplication::installTranslator(translator.get());
    qtTranslator() = std::move(translator);
}
}  // namespace

void initModuleLocalizer() {
    auto localizer = std::make_unique<ZemLocalizer>();
    auto table = std::make_unique<ZemStringTable>(ZemStringTable::kModuleSize);
    if (!localizer->Init(modulePath(QString::fromUtf16(kModulePrefix)), table->m_pStrings, table->Size())) {
        // A language file that stopped part-way leaves nothing of itself: the windows stay English.
        localizer->m_dialogDictionary.clear();
        table = std::make_unique<ZemStringTable>(ZemStringTable::kModuleSize);
    }
    installQtTranslations(localizer->m_Language);
    // The new table is in place before the old one goes, so lookups never see a freed entry.
    table->Install();
    WinFormsLocalizer::m_pLocalizer = localizer.get();
    WinFormsLocalizer::m_pStringTable = table.get();
    moduleLocalizer() = std::move(localizer);
    moduleTable() = std::move(table);
}

void initStringTable(const ZChar* pPrefix, ZemStringTable* pTable) {
    if (!pPrefix || !pTable) return;
    ZemLocalizer temporary;
    temporary.Init(modulePath(QString::fromUtf16(pPrefix)), pTable->m_pStrings, pTable->Size());
}

}  // namespace zem
