// The string table, its lookup and the exported initialisers.
#include "LocalizerFixtures.h"

#include "host/Exports.h"
#include "shell/ModuleFolder.h"
#include "shell/SettingsKey.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/ZemLocalizer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using zem::test::entry;
using zem::test::languageDocument;
using zem::test::writeBytes;

namespace {

// Comparisons against this array are by address, so they prove that the fallback returns the
// caller's own pointer and not a copy with equal text.
const ZChar kEnglish[] = u"English";

TEST(StringTable, LookupFallsBackToTheGivenText) {
    // The lookup pointer is static and outlives a test, so it is cleared first to reproduce the
    // state before any table exists.
    ZemStringTable::m_pTable = nullptr;
    EXPECT_EQ(ZemStringTable::LocalizeString(kEnglish, 5), kEnglish) << "before any table exists";
    {
        // The inner block ends the table's life before the checks that follow it.
        ZemStringTable table;
        EXPECT_EQ(table.Size(), ZemStringTable::kModuleSize);
        table.Install();
        ASSERT_TRUE(table.Set(5, u"Deutsch", 7));
        // 15999 is the last valid index: setting 16000 is refused below.
        ASSERT_TRUE(table.Set(15999, u"Letzter", 7));
        EXPECT_EQ(QString::fromUtf16(ZemStringTable::LocalizeString(kEnglish, 5)), QStringLiteral("Deutsch"));
        EXPECT_EQ(QString::fromUtf16(ZemStringTable::LocalizeString(kEnglish, 15999)), QStringLiteral("Letzter"));
        // 4 and 0 are inside the table but unset; -1, 16000 and 1 << 30 are outside it. Both kinds
        // fall back alike.
        for (int id : {4, 0, -1, 16000, 1 << 30}) EXPECT_EQ(ZemStringTable::LocalizeString(kEnglish, id), kEnglish) << id;
        EXPECT_EQ(ZemStringTable::LocalizeString(nullptr, 6), nullptr);
        EXPECT_FALSE(table.Set(16000, u"x", 1));
        EXPECT_FALSE(table.Set(-1, u"x", 1));
    }
    EXPECT_EQ(ZemStringTable::m_pTable, nullptr) << "the module's table clears the lookup when it goes";
    EXPECT_EQ(ZemStringTable::LocalizeString(kEnglish, 5), kEnglish);
}

TEST(StringTable, AnotherTableLeavesTheModuleLookupAlone) {
    ZemStringTable module;
    module.Install();
    module.Set(3, u"Modul", 5);
    {
        // This table is not installed, so neither filling nor destroying it may touch the static
        // lookup.
        ZemStringTable callers(10);
        callers.Set(3, u"Aufrufer", 8);
    }
    EXPECT_EQ(QString::fromUtf16(ZemStringTable::LocalizeString(kEnglish, 3)), QStringLiteral("Modul"));
}

TEST(StringTable, EntriesAreOwnedCopies) {
    ZemStringTable table(4);
    ZChar text[] = u"abc";
    table.Set(1, text, 3);
    // Changing the buffer after Set() shows whether the table kept a pointer to it or its own
    // copy.
    text[0] = u'X';
    EXPECT_EQ(entry(table, 1), QStringLiteral("abc"));
    table.Set(1, u"", 0);
    EXPECT_EQ(entry(table, 1), QString());
    EXPECT_EQ(ZemStringTable(0).Size(), 0);
}

TEST(Exports, InitLocalizerAlwaysReturnsOneAndInstallsTheModuleTable) {
    // The module folder holds no language file for this number, so loading fails.
    zem::SettingsKey(zem::SettingsKey::productKeyPath()).writeInt32(QStringLiteral("LCID"), 0x0412);
    EXPECT_EQ(InitKyWinForms(), 1);
    ASSERT_NE(WinFormsLocalizer::m_pLocalizer, nullptr);
    EXPECT_EQ(WinFormsLocalizer::m_pLocalizer->m_Language, QStringLiteral("KO-KR"));
    EXPECT_TRUE(WinFormsLocalizer::m_pLocalizer->m_dialogDictionary.isEmpty());
    ASSERT_NE(WinFormsLocalizer::m_pStringTable, nullptr);
    EXPECT_EQ(ZemStringTable::m_pTable, WinFormsLocalizer::m_pStringTable->m_pStrings);
    // The table is installed but nothing was loaded into it, so the lookup runs through it and
    // still falls back.
    EXPECT_EQ(ZemStringTable::LocalizeString(kEnglish, 190), kEnglish);
    EXPECT_EQ(gInitLocalizer(), 1);
}

TEST(Exports, InitStringTableFillsOnlyTheCallersTable) {
    zem::SettingsKey(zem::SettingsKey::productKeyPath()).writeInt32(QStringLiteral("LCID"), 0x0405);
    // The process id keeps test processes running at the same time from writing and deleting each
    // other's file.
    const QString prefix = QStringLiteral("ZemTestStrings%1").arg(QCoreApplication::applicationPid());
    const std::filesystem::path file =
        std::filesystem::path(zem::moduleFolder().toStdString()) / (prefix.toStdString() + "_CS-CZ.xml");
    // The number in double brackets picks the entry and is cut from the stored text: "sedm[[7]]"
    // becomes "sedm" at 7. Number 20 lies outside the caller's ten entries, and the dialog entry
    // must not reach the module's dictionary.
    writeBytes(file, languageDocument(QStringLiteral(
                         R"(<DIALOG><CONTROL English="F::a::Text::A" Localized="F::a::Text::Á"/></DIALOG>)"
                         R"(<RMASTRING English="x[[7]]" Localized="sedm[[7]]"/><RMASTRING English="x[[20]]" Localized="mimo"/>)")));
    // The language number has to be written before this call. The "_CS-CZ" ending of the file name
    // matches the 0x0405 stored above.
    gInitLocalizer();
    ZemStringTable callers(10);
    EXPECT_EQ(gInitStringTable(const_cast<ZChar*>(reinterpret_cast<const ZChar*>(prefix.utf16())), &callers), 0);
    std::filesystem::remove(file);
    EXPECT_EQ(entry(callers, 7), QStringLiteral("sedm"));
    EXPECT_EQ(ZemStringTable::LocalizeString(kEnglish, 7), kEnglish);
    EXPECT_TRUE(WinFormsLocalizer::m_pLocalizer->m_dialogDictionary.isEmpty());
    // The return value is 0 for missing arguments as well as for the successful call above, so it
    // does not tell a caller whether anything was loaded.
    EXPECT_EQ(gInitStringTable(nullptr, &callers), 0);
    EXPECT_EQ(gInitStringTable(const_cast<ZChar*>(u"x"), nullptr), 0);
}

}  // namespace
