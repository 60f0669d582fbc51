// The shipped German language file and the English template: complete, loadable, and used by the
// windows through the real start-up path.
#include "LocalizerFixtures.h"
#include "SampleForm.h"

#include "support/ScriptedDialogs.h"
#include "support/TestEnvironment.h"

#include "host/Exports.h"
#include "shell/LanguageTemplate.h"
#include "shell/ModuleFolder.h"
#include "shell/OptionsForm.h"
#include "shell/SettingsKey.h"
#include "shell/StringCatalog.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"
#include "shell/ZemLocalizer.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

// Checks the two language files by parsing them with ZemLocalizer::Load, which puts window keys
// into m_dialogDictionary and numbered messages into a ZemStringTable. The template tests hold
// that result against the registered windows and the string catalog, and the German tests hold the
// German keys and message numbers against the template's. The last test takes the start-up path
// through InitKyWinForms instead, so it depends on the stored LCID and on process-wide state, and
// it switches back to English at its end. Registering SampleForm here is what lets the template
// test look for its keys.
ZEM_REGISTER_WINDOW(SampleForm);

namespace {

// A file that cannot be opened and a file without content both give an empty array, so one
// isEmpty() check covers both.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The path starts at the module's folder, so the tests read the file that was placed beside the
// module, not a source copy.
QString germanFile() { return zem::moduleFolder() + QStringLiteral("/KyWinFormsStrings_DEU.xml"); }

// Every dictionary key the template names for the product's own windows (test windows aside).
QStringList templateKeys(const ZemLocalizer& loadedTemplate) {
    // SampleForm is registered by this test program, so its keys must be dropped before the list
    // is compared with the template that zemhost writes or with the German file.
    QStringList keys;
    for (auto it = loadedTemplate.m_dialogDictionary.cbegin(); it != loadedTemplate.m_dialogDictionary.cend(); ++it)
        if (!it.key().startsWith(QLatin1String("SampleForm::"))) keys << it.key();
    // Sorting makes two lists comparable with == without relying on the order in which a
    // dictionary is walked.
    keys.sort();
    return keys;
}

TEST(LanguageTemplate, IsALanguageFileOfEveryWindowKeyAndMessage) {
    ZemLocalizer loaded;
    ZemStringTable table;
    // Load reports success as 1. Nothing below means anything with an empty dictionary, hence the
    // ASSERT.
    ASSERT_EQ(loaded.Load(zem::languageTemplate(), table.m_pStrings, table.Size()), 1);
    for (const zem::RegisteredWindow& entry : zem::registeredWindows()) {
        // create() hands over a raw pointer. The unique_ptr destroys each window before the next
        // one is built.
        std::unique_ptr<QWidget> window(entry.create());
        // These pairs come straight from the live window, while the dictionary's have been through
        // XML and the parser. A text damaged by escaping or by cutting the key off its text shows
        // up as a difference.
        const auto keys = zem::windowKeys(window.get());
        EXPECT_FALSE(keys.empty()) << entry.name.toStdString();
        for (const auto& [key, english] : keys) {
            ASSERT_TRUE(loaded.m_dialogDictionary.contains(key)) << key.toStdString();
            EXPECT_EQ(loaded.m_dialogDictionary.value(key), english) << key.toStdString();
        }
    }
    // A message that the template lacks reads as "<null>" through entry(), so it fails as a plain
    // mismatch.
    for (const zem::StringEntry& e : zem::stringCatalog())
        EXPECT_EQ(zem::test::entry(table, e.id), QString::fromUtf16(e.english)) << e.id;
    // The first item's key ends in Items without a number, the second in Items1, so Items2 stands
    // for the third entry of the combo box.
    EXPECT_TRUE(loaded.m_dialogDictionary.contains(QStringLiteral("SampleForm::combo1::Items2")));
    EXPECT_TRUE(loaded.m_dialogDictionary.contains(QStringLiteral("OptionsForm::okButton::Text")));
    // Controls placed on tool strips, and a context menu attached to a list view.
    for (const char* key : {"tabLighting::presetLabel::Text", "NavForm::toolStripLabel1::Text",
                            "RaytraceForm::aboutNToolStripMenuItem::Text", "RaytraceForm::toolStripDropDownButton1::ToolTipText",
                            "_METextureSet::addMapsToolStripMenuItem::Text"})
        EXPECT_TRUE(loaded.m_dialogDictionary.contains(QString::fromLatin1(key))) << key;
}

TEST(LanguageTemplate, ZemhostWritesIt) {
    const std::filesystem::path out = zem::test::makeTempFolder("template") / "KyWinFormsStrings_ENG.xml";
    QProcess zemhost;
    // Forwarding shows the child's own messages in the test output, which helps when it exits with
    // an error.
    zemhost.setProcessChannelMode(QProcess::ForwardedChannels);
    zemhost.start(QStringLiteral(ZEM_TEST_BIN_DIR "/zemhost"),
                  {QStringLiteral("--language-template"), zem::test::toQString(out)});
    // This is false after 30 seconds or if the program could not be started. The exit code is only
    // read once the process has really ended.
    ASSERT_TRUE(zemhost.waitForFinished(30000));
    EXPECT_EQ(zemhost.exitCode(), 0);
    ZemLocalizer fromHost;
    ZemStringTable table;
    ASSERT_EQ(fromHost.Load(readFile(zem::test::toQString(out)), table.m_pStrings, table.Size()), 1);
    ZemLocalizer here;
    ZemStringTable hereTable;
    here.Load(zem::languageTemplate(), hereTable.m_pStrings, hereTable.Size());
    // Only the keys are compared here; the message below stands as a sample for the string table
    // half of the file.
    EXPECT_EQ(templateKeys(fromHost), templateKeys(here));
    EXPECT_EQ(zem::test::entry(table, 190), QStringLiteral("Restart Required"));

    // This run is meant to fail. Its channels are not forwarded, so the expected complaint does
    // not appear in the test output.
    QProcess refused;
    refused.start(QStringLiteral(ZEM_TEST_BIN_DIR "/zemhost"),
                  {QStringLiteral("--language-template"), QStringLiteral("/nonexistent-folder/x.xml")});
    ASSERT_TRUE(refused.waitForFinished(30000));
    EXPECT_NE(refused.exitCode(), 0);
}

TEST(GermanFile, IsShippedBesideTheModuleAndLoadsCompletely) {
    const QByteArray german = readFile(germanFile());
    // Checking the bytes first tells a file that was not found from one that is there but does not
    // parse.
    ASSERT_FALSE(german.isEmpty()) << germanFile().toStdString();
    ZemLocalizer localizer;
    ZemStringTable table;
    EXPECT_EQ(localizer.Load(german, table.m_pStrings, table.Size()), 1);
}

TEST(GermanFile, TranslatesEveryKeyAndEveryMessageOfTheTemplate) {
    ZemLocalizer german;
    ZemStringTable germanTable;
    german.Load(readFile(germanFile()), germanTable.m_pStrings, germanTable.Size());
    ZemLocalizer english;
    ZemStringTable englishTable;
    english.Load(zem::languageTemplate(), englishTable.m_pStrings, englishTable.Size());

    QStringList missing;
    // The comparison runs one way: a key that only the German file has is not reported.
    for (const QString& key : templateKeys(english))
        if (!german.m_dialogDictionary.contains(key)) missing << key;
    // The gaps are gathered first and reported together, so one run gives a translator the
    // complete list.
    EXPECT_TRUE(missing.isEmpty())
        << "data/KyWinFormsStrings_DEU.xml lacks these window keys; copy their CONTROL lines from "
           "`zemhost --language-template FILE` and translate them (docs/localisation.md):\n"
        << missing.join(QLatin1Char('\n')).toStdString();
    QStringList missingStrings;
    // Get gives null for a number without a text. Only presence is checked, since a translation
    // may rightly equal the English.
    for (const zem::StringEntry& e : zem::stringCatalog())
        if (!germanTable.Get(e.id)) missingStrings << QString::number(e.id);
    EXPECT_TRUE(missingStrings.isEmpty()) << "data/KyWinFormsStrings_DEU.xml lacks messages "
                                          << missingStrings.join(QStringLiteral(", ")).toStdString();
}

TEST(GermanFile, OptionsWindowSpeaksGermanAfterStartUp) {
    // 1031 is 0x0407, German. It has to be stored before InitKyWinForms, which chooses the
    // language from it.
    zem::SettingsKey(zem::SettingsKey::productKeyPath()).writeInt32(QStringLiteral("LCID"), 1031);
    ASSERT_EQ(InitKyWinForms(), 1);
    ASSERT_EQ(WinFormsLocalizer::m_pLocalizer->m_Language, QStringLiteral("DEU"));
    // The scripted dialogs answer in place of real ones and must exist before the language is
    // changed below, because that change opens a message box.
    zem::test::ScriptedDialogs dialogs;
    OptionsForm form;
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Optionen"));
    EXPECT_EQ(form.cancelButton->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(form.tabControl1->tabText(0), QStringLiteral("Suchpfade"));
    EXPECT_EQ(form.Language->itemText(0), QStringLiteral("Standard"));
    EXPECT_EQ(form.Language->currentText(), QStringLiteral("Deutsch"));
    // Moving from Deutsch to entry 0 counts as a choice by the user, so the restart message
    // appears and is recorded.
    form.Language->setCurrentIndex(0);
    ASSERT_EQ(dialogs.count("message"), 1);
    EXPECT_EQ(dialogs.asked[0].title, QStringLiteral("Neustart erforderlich"));
    EXPECT_EQ(QString::fromUtf16(ZemStringTable::LocalizeString(u"Lighting", 4)), QStringLiteral("Beleuchtung"));
    // Texts set while a window runs come from the string table: the texture-set editor's columns
    // and its context menu.
    for (const zem::RegisteredWindow& entry : zem::registeredWindows()) {
        // The window is found by its registered name, so this test needs neither its header nor
        // its type.
        if (entry.name != QLatin1String("_METextureSet")) continue;
        std::unique_ptr<QWidget> editor(entry.create());
        // The column heads are read only after show(), since they are set while the window runs.
        editor->show();
        auto* maps = editor->findChild<QTreeWidget*>(QStringLiteral("listView1"));
        ASSERT_NE(maps, nullptr);
        EXPECT_EQ(maps->headerItem()->text(0), QStringLiteral("Textur"));
        EXPECT_EQ(editor->findChild<QAction*>(QStringLiteral("addMapsToolStripMenuItem"))->text(),
                  QStringLiteral("Texturen hinzufügen..."));
    }
    // The placeholder %.3f has to survive translation unchanged, because a number is formatted
    // into it later.
    EXPECT_EQ(zem::localString(400), QStringLiteral("Hoch(%.3f)"));
    // Dates follow the windows' language: the sun page, the sun study and the farm job's picker.
    for (const char* name : {"SunForm2", "SunStudy", "FarmJob"}) {
        for (const zem::RegisteredWindow& entry : zem::registeredWindows()) {
            if (entry.name != QLatin1String(name)) continue;
            std::unique_ptr<QWidget> window(entry.create());
            auto* date = window->findChild<QDateEdit*>(QStringLiteral("Date"));
            ASSERT_NE(date, nullptr) << name;
            EXPECT_EQ(date->calendarWidget()->locale().monthName(3), QStringLiteral("März")) << name;
            // 5 March 2024 tells day from month in each format: the sun study shows month name and
            // day, "März 05", and the other two show day, month and two-digit year, "05.03.24".
            date->setDate(QDate(2024, 3, 5));
            if (entry.name == QLatin1String("SunStudy")) EXPECT_EQ(date->text(), QStringLiteral("März 05"));
            else EXPECT_EQ(date->text(), QStringLiteral("05.03.24")) << name;
        }
    }
    EXPECT_EQ(zem::localString(421), QStringLiteral("&Datei"));
    // Qt's own dialogs and buttons speak German too.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("Datei&name:"));

    // The setting and Qt's translations outlive this test. Storing 1033 and starting up again puts
    // English back for whatever runs next, and shows that a second start-up takes the German Qt
    // texts away.
    zem::SettingsKey(zem::SettingsKey::productKeyPath()).writeInt32(QStringLiteral("LCID"), 1033);
    ASSERT_EQ(InitKyWinForms(), 1);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel")) << "English again";
}

}  // namespace
