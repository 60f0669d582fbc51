// The options window: what it shows from the settings and what it writes back.
#include "LocalizerFixtures.h"

#include "support/RecordingHost.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnvironment.h"

#include "shell/OptionsForm.h"
#include "shell/SettingsKey.h"
#include "shell/StringCatalog.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/ZemLocalizer.h"

#include <QCheckBox>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

using Read = zem::SettingsKey::Read;

// The store is opened anew for each call, so a test reads what has been written and not what the
// form still holds in memory.
zem::SettingsKey settings() { return zem::SettingsKey(zem::SettingsKey::productKeyPath()); }

// "<absent>" stands for every result other than a value, so a text that was stored empty can be
// told from one that was not stored.
QString readString(const QString& name) {
    QString value;
    return settings().readString(name, value) == Read::Value ? value : QStringLiteral("<absent>");
}

// Starting from 0 has no influence on the result: the number is used only if the read reports a
// value.
QString readNumber(const QString& name) {
    std::int32_t value = 0;
    return settings().readInt32(name, value) == Read::Value ? QString::number(value) : QStringLiteral("<absent>");
}

// Reads the list widget itself, so edits that have not been saved yet are included.
QStringList listed(const OptionsForm& form) {
    QStringList items;
    for (int i = 0; i < form.listBox1->count(); ++i) items << form.listBox1->item(i)->text();
    return items;
}

// The window as the user sees it: shown (which loads it), with the recording host and scripted
// dialogs, and a localizer whose language the test chooses.
class OptionsWindow : public ::testing::Test {
protected:
    // The form takes its language from this global pointer, so it has to be set before show()
    // builds a window.
    void SetUp() override { WinFormsLocalizer::m_pLocalizer = &m_localizer; }
    // The pointer refers to a member of the fixture and must be cleared before that member is
    // destroyed.
    void TearDown() override { WinFormsLocalizer::m_pLocalizer = nullptr; }

    // Each call builds a new window and destroys the one before, so a reference from an earlier
    // call must not be used afterwards.
    OptionsForm& show() {
        m_form = std::make_unique<OptionsForm>();
        // The host has to be in place before the window is shown and used, because pressing OK
        // reports to it.
        m_form->m_pHost = &m_host;
        m_form->show();
        return *m_form;
    }

    zem::test::RecordingHost m_host;
    zem::test::ScriptedDialogs m_dialogs;
    ZemLocalizer m_localizer;
    // Declared last and therefore destroyed first, while the host, the dialogs and the localizer
    // it works with still exist.
    std::unique_ptr<OptionsForm> m_form;
};

TEST_F(OptionsWindow, IsAFixedDialogWithTheGivenControls) {
    OptionsForm& form = show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Options"));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_FALSE(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    for (const char* name : {"listBox1", "Add", "Remove", "Language", "embedTextures", "farmFolder",
                             "browseFarmFolder", "okButton", "cancelButton"})
        EXPECT_NE(form.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(form.tabControl1->tabText(0), QStringLiteral("Search Paths"));
    EXPECT_EQ(form.tabControl1->tabText(1), QStringLiteral("Settings"));
    QStringList languages;
    for (int i = 0; i < form.Language->count(); ++i) languages << form.Language->itemText(i);
    // Only German ships beside the module: no other language is offered.
    EXPECT_EQ(languages, (QStringList{"Default", "English", "German"}));
}

TEST_F(OptionsWindow, DoubledSemicolonsListTwoFoldersAndOkWritesOneEach) {
    // Split at the semicolons this gives "/maps/wood", "", "/maps/stone" and "". Empty parts are
    // skipped on reading, and on OK each folder is written with one semicolon after it.
    settings().writeString(QStringLiteral("Search"), QStringLiteral("/maps/wood;;/maps/stone;"));
    OptionsForm& form = show();
    EXPECT_EQ(listed(form), (QStringList{"/maps/wood", "/maps/stone"}));
    // click() runs the connected code before it returns, so the results can be checked at once.
    form.okButton->click();
    EXPECT_EQ(readString(QStringLiteral("Search")), QStringLiteral("/maps/wood;/maps/stone;"));
    EXPECT_EQ(m_host.log.count("SearchPathsChanged"), 1);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
    // The store is the INI file that QSettings reads for the product.
    const QString ini = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                        QStringLiteral("/Caldmoor/Solvane Zem.ini");
    // The file is read directly, without SettingsKey, so a fault shared by its reading and writing
    // cannot hide.
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << ini.toStdString();
    EXPECT_TRUE(file.readAll().contains("Search=\"/maps/wood;/maps/stone;\"")) << "QSettings quotes texts holding semicolons";
}

TEST_F(OptionsWindow, EmptyListWritesEmptySearch) {
    settings().writeString(QStringLiteral("Search"), QStringLiteral("/a;"));
    OptionsForm& form = show();
    // Remove is disabled without a selection, and a click on a disabled button does nothing, so
    // the row must be selected first.
    form.listBox1->setCurrentRow(0);
    form.Remove->click();
    form.okButton->click();
    // The setting is written as an empty text, not left as it was or removed; a missing value
    // would read as "<absent>".
    EXPECT_EQ(readString(QStringLiteral("Search")), QString());
    EXPECT_EQ(m_host.log.count("SearchPathsChanged"), 1);
}

TEST_F(OptionsWindow, CancelLosesSearchEditsButKeepsImmediateSettings) {
    settings().writeString(QStringLiteral("Search"), QStringLiteral("/a;"));
    // Queued as the answer to the next folder dialog, the one that Add opens.
    m_dialogs.paths.push_back(QStringLiteral("/b"));
    OptionsForm& form = show();
    form.Add->click();
    EXPECT_EQ(listed(form), (QStringList{"/a", "/b"}));
    // Without a stored value the box starts checked, so this click clears it and writes 0
    // immediately. Cancel does not take that back, while the folder list is saved by OK alone.
    form.embedTextures->click();
    form.cancelButton->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(readString(QStringLiteral("Search")), QStringLiteral("/a;"));
    EXPECT_EQ(readNumber(QStringLiteral("Embed")), QStringLiteral("0"));
    EXPECT_FALSE(m_host.log.called("SearchPathsChanged"));
}

TEST_F(OptionsWindow, AddAsksForAFolderFromTheDesktopAndCancelAddsNothing) {
    OptionsForm& form = show();
    // An empty path plays the part of a cancelled dialog. Answers are used up in order, one for
    // each dialog.
    m_dialogs.paths = {QString(), QStringLiteral("/textures")};
    form.Add->click();
    EXPECT_TRUE(listed(form).isEmpty());
    form.Add->click();
    EXPECT_EQ(listed(form), QStringList{"/textures"});
    ASSERT_EQ(m_dialogs.count("folder"), 2);
    // The test's home has no Desktop folder: the dialog starts in the home folder instead.
    EXPECT_EQ(m_dialogs.asked[0].text, QDir::homePath());
    // Once the folder exists, the next dialog must start there. The place is looked up on each
    // click, as the window is still the same one.
    ASSERT_TRUE(QDir::home().mkpath(QStringLiteral("Desktop")));
    m_dialogs.paths = {QString()};
    form.Add->click();
    EXPECT_EQ(m_dialogs.asked.back().text, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

TEST_F(OptionsWindow, FoldersThatTheStoredListCannotHoldOrAlreadyHoldsAreRefusedWithAWord) {
    settings().writeString(QStringLiteral("Search"), QStringLiteral("/maps/wood;"));
    OptionsForm& form = show();
    // The first folder contains the separator and would be read back as two. The second is the
    // listed folder with a slash at its end, which has to count as the same. The third is
    // accepted.
    m_dialogs.paths = {QStringLiteral("/maps/a;b"), QStringLiteral("/maps/wood/"), QStringLiteral("/maps/stone")};
    form.Add->click();
    form.Add->click();
    form.Add->click();
    EXPECT_EQ(listed(form), (QStringList{"/maps/wood", "/maps/stone"}));
    ASSERT_EQ(m_dialogs.count("message"), 2);
    // Folder dialogs and messages share one record: 0 is the first folder dialog, 1 its refusal, 2
    // the second dialog and 3 its refusal.
    EXPECT_TRUE(m_dialogs.asked[1].text.contains(QStringLiteral("\"/maps/a;b\""))) << qPrintable(m_dialogs.asked[1].text);
    EXPECT_TRUE(m_dialogs.asked[3].text.contains(QStringLiteral("already"))) << qPrintable(m_dialogs.asked[3].text);
    form.okButton->click();
    EXPECT_EQ(readString(QStringLiteral("Search")), QStringLiteral("/maps/wood;/maps/stone;"));
}

TEST_F(OptionsWindow, TheFarmFolderCanBeClearedAgain) {
    settings().writeString(QStringLiteral("Farm"), QStringLiteral("/farm/jobs"));
    OptionsForm& form = show();
    ASSERT_NE(form.clearFarmFolder, nullptr);
    EXPECT_TRUE(form.clearFarmFolder->isVisible());
    // Clearing is saved straight away, without OK, just like choosing a farm folder.
    form.clearFarmFolder->trigger();
    EXPECT_EQ(form.farmFolder->text(), QString());
    EXPECT_EQ(readString(QStringLiteral("Farm")), QString());
    EXPECT_FALSE(form.clearFarmFolder->isVisible()) << "nothing left to clear";
}

TEST_F(OptionsWindow, RemoveIsEnabledOnlyWithASelection) {
    settings().writeString(QStringLiteral("Search"), QStringLiteral("/a;/b;/c;"));
    OptionsForm& form = show();
    EXPECT_FALSE(form.Remove->isEnabled());
    form.listBox1->setCurrentRow(1);
    EXPECT_TRUE(form.Remove->isEnabled());
    form.Remove->click();
    EXPECT_EQ(listed(form), (QStringList{"/a", "/c"}));
    // This drops the selection but can leave a current row behind, so the button has to follow the
    // selection and not the current row.
    form.listBox1->clearSelection();
    EXPECT_FALSE(form.Remove->isEnabled());
}

TEST_F(OptionsWindow, EmbedShowsItsValueAndIsWrittenOnlyWhenChanged) {
    struct Case {
        const char* stored;  // null: absent
        bool checked;
    };
    // The case without a value must come first, because the later ones store Embed and nothing
    // removes it again. Only "0" clears the box; other numbers and even a text that is no number
    // leave it checked.
    for (const Case& c : {Case{nullptr, true}, Case{"0", false}, Case{"1", true}, Case{"7", true}, Case{"yes", true}}) {
        if (c.stored) settings().writeString(QStringLiteral("Embed"), QString::fromLatin1(c.stored));
        OptionsForm& form = show();
        EXPECT_EQ(form.embedTextures->isChecked(), c.checked) << (c.stored ? c.stored : "absent");
        // Setting the box while the window loads also changes it, but must not count as a choice
        // by the user.
        if (!c.stored) {
            EXPECT_EQ(readNumber(QStringLiteral("Embed")), QStringLiteral("<absent>")) << "written while filling";
        }
    }
    // The last case left "yes" in the store, so the box starts checked: the first click writes 0
    // and the second writes 1.
    OptionsForm& form = show();
    form.embedTextures->click();
    EXPECT_EQ(readNumber(QStringLiteral("Embed")), QString::number(form.embedTextures->isChecked() ? 1 : 0));
    form.embedTextures->click();
    EXPECT_EQ(readNumber(QStringLiteral("Embed")), QString::number(form.embedTextures->isChecked() ? 1 : 0));
    EXPECT_EQ(m_dialogs.asked.size(), 0u);
}

TEST_F(OptionsWindow, LanguageShownFromTheLocalizersChoice) {
    struct Case {
        bool usingCulture;
        const char* code;
        const char* shown;
    };
    // A language without its file was not loaded: the windows are English and say so.
    for (const Case& c : {Case{true, "DEU", "Default"}, Case{false, "DEU", "German"}, Case{false, "ESP", "English"},
                          Case{false, "FRA", "English"}, Case{false, "ITA", "English"}, Case{false, "ENG", "English"},
                          Case{false, "CS-CZ", "English"}, Case{false, "JA-JP", "English"}}) {
        // When the culture decided, the window shows Default whatever the code is. The code counts
        // only if the language was configured.
        m_localizer.m_UsingWindowsLCID = c.usingCulture;
        m_localizer.m_Language = QString::fromLatin1(c.code);
        OptionsForm& form = show();
        EXPECT_EQ(form.Language->currentText(), QString::fromLatin1(c.shown)) << c.code;
    }
    // Selecting the entry while loading must neither store an identifier nor ask for a restart.
    EXPECT_EQ(readNumber(QStringLiteral("LCID")), QStringLiteral("<absent>")) << "showing must not write";
    EXPECT_EQ(m_dialogs.count("message"), 0);
}

TEST_F(OptionsWindow, ChoosingALanguageWritesItsIdentifierAndAsksForARestart) {
    m_localizer.m_Language = QStringLiteral("ITA");
    // Selecting the entry that is already current signals no change. The window starts at 1, so
    // the order 0, 2, 1 makes each step a real one and gives three writes and three messages.
    const std::pair<int, int> cases[] = {{0, 0}, {2, 1031}, {1, 1033}};
    OptionsForm& form = show();
    ASSERT_EQ(form.Language->currentIndex(), 1) << "Italian has no file: English is in use";
    for (const auto& [index, lcid] : cases) {
        form.Language->setCurrentIndex(index);
        EXPECT_EQ(readNumber(QStringLiteral("LCID")), QString::number(lcid)) << index;
    }
    ASSERT_EQ(m_dialogs.count("message"), 3);
    const auto& asked = m_dialogs.asked.front();
    EXPECT_EQ(asked.title, QStringLiteral("Restart Required"));
    // The host's name is fetched while the test runs, since it is part of the sentence shown to
    // the user.
    EXPECT_EQ(asked.text, "You must restart " + zem::hostName() + " after selecting a new language.");
    EXPECT_EQ(asked.icon, QMessageBox::NoIcon);
}

TEST(OptionsLanguages, OfferedOnlyWhenTheirFileShips) {
    struct Case {
        QStringList files;
        std::vector<int> lcids;
    };
    // Default and English, 0 and 1033, need no file, and an English file does not list English
    // twice. The order does not follow the file names: ITA before ESP still gives 1034 before
    // 1040. A name with a further ending or without .xml is not taken for a language file.
    const Case cases[] = {
        {{}, {0, 1033}},
        {{"KyWinFormsStrings_DEU.xml"}, {0, 1033, 1031}},
        {{"KyWinFormsStrings_ITA.xml", "KyWinFormsStrings_ESP.xml", "KyWinFormsStrings_ENG.xml"}, {0, 1033, 1034, 1040}},
        {{"KyWinFormsStrings_FRA.xml.bak", "KyWinFormsStrings_fra"}, {0, 1033}},
    };
    for (const Case& c : cases) {
        const auto folder = zem::test::makeTempFolder("languages");
        for (const QString& name : c.files) {
            // The files stay empty, because only their names and presence decide what is offered.
            QFile file(zem::test::toQString(folder) + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        std::vector<int> lcids;
        for (const auto& choice : OptionsForm::offeredLanguages(zem::test::toQString(folder))) lcids.push_back(choice.lcid);
        EXPECT_EQ(lcids, c.lcids) << c.files.join(' ').toStdString();
    }
}

TEST_F(OptionsWindow, FarmFolderIsShownAndBrowsedFromTheCurrentOne) {
    settings().writeString(QStringLiteral("Farm"), QStringLiteral("/farm/jobs"));
    OptionsForm& form = show();
    EXPECT_EQ(form.farmFolder->text(), QStringLiteral("/farm/jobs"));
    // The first answer cancels and the second picks a folder. As cancelling keeps the old folder,
    // both dialogs start from /farm/jobs.
    m_dialogs.paths = {QString(), QStringLiteral("/farm/other")};
    form.browseFarmFolder->click();
    EXPECT_EQ(form.farmFolder->text(), QStringLiteral("/farm/jobs")) << "cancel keeps the folder";
    form.browseFarmFolder->click();
    EXPECT_EQ(form.farmFolder->text(), QStringLiteral("/farm/other"));
    EXPECT_EQ(form.m_pFarmFolder, QStringLiteral("/farm/other"));
    // The new folder is stored as soon as it is picked; OK has not been pressed.
    EXPECT_EQ(readString(QStringLiteral("Farm")), QStringLiteral("/farm/other"));
    ASSERT_EQ(m_dialogs.count("folder"), 2);
    EXPECT_EQ(m_dialogs.asked[0].text, QStringLiteral("/farm/jobs"));
    EXPECT_EQ(m_dialogs.asked[1].text, QStringLiteral("/farm/jobs"));
}

TEST_F(OptionsWindow, ValuesOfAnotherKindAreIgnored) {
    // The file is written by hand to get values of kinds that the window itself does not store.
    QFile ini(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
              QStringLiteral("/Caldmoor/Solvane Zem.ini"));
    // The product's settings folder may not exist yet, and QFile does not create folders.
    std::filesystem::create_directories(std::filesystem::path(ini.fileName().toStdString()).parent_path());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // QSettings reads an unquoted comma as a list of texts and @ByteArray as bytes, so Search and
    // Embed have the wrong kind and count as not set: the list stays empty and the box keeps its
    // default. Farm is plain text and must still be read.
    ini.write("[General]\nSearch=/a, /b\nEmbed=@ByteArray(x)\nFarm=/f\n");
    // Closing puts the text on disk before the window reads its settings.
    ini.close();
    OptionsForm& form = show();
    EXPECT_TRUE(listed(form).isEmpty());
    EXPECT_TRUE(form.embedTextures->isChecked());
    EXPECT_EQ(form.farmFolder->text(), QStringLiteral("/f"));
}

}  // namespace
