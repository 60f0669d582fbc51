// Translating a window: which texts are looked up under which keys, and what is left alone.
#include "LocalizerFixtures.h"
#include "SampleForm.h"

#include "shell/ContextMenu.h"
#include "shell/ControlKinds.h"
#include "shell/LanguageTemplate.h"
#include "shell/ZemLocalizer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <span>

namespace {

// Every key of SampleForm with a German text.
const std::pair<const char*, const char*> kGerman[] = {
    {"SampleForm::SampleForm::Text", "Muster"},
    {"SampleForm::fileMenu::Text", "&Datei"},
    {"SampleForm::quit::Text", "Beenden"},
    {"SampleForm::open::Text", "Öffnen..."},
    {"SampleForm::open::ToolTipText", "Eine Datei öffnen"},
    {"SampleForm::plain::Text", "&Schlicht"},
    {"SampleForm::moreButton::Text", "Mehr"},
    {"SampleForm::moreButton::ToolTipText", "Weitere Befehle"},
    {"SampleForm::sub::Text", "Unter"},
    {"SampleForm::deep::Text", "Tief"},
    {"SampleForm::deepItem::Text", "Tiefer Eintrag"},
    {"SampleForm::barLabel::Text", "Ansicht:"},
    {"SampleForm::helpButton::ToolTipText", "Hilfe"},
    {"SampleForm::aboutItem::Text", "Info..."},
    {"SampleForm::okButton::Text", "OK!"},
    {"SampleForm::label1::Text", "Name (de):"},
    {"SampleForm::check1::Text", "Prüfen"},
    {"SampleForm::radio1::Text", "Knopf"},
    {"SampleForm::group1::Text", "Gruppe"},
    {"SampleForm::inner::Text", "Innen"},
    {"SampleForm::tabPage1::Text", "Erste"},
    {"SampleForm::pageLabel::Text", "Auf der Seite"},
    {"SampleForm::tabPage2::Text", "Zweite"},
    {"SampleForm::listBox1::Items", "Eins"},
    {"SampleForm::listBox1::Items1", "Zwei"},
    {"SampleForm::listBox1::Items2", "Drei"},
    {"SampleForm::copyItem::Text", "Kopieren"},
    {"SampleForm::combo1::Items", "Rot"},
    {"SampleForm::combo1::Items1", "Grün"},
    {"SampleForm::combo1::Items2", "Blau"},
    {"SampleForm::statusLabel::Text", "Bereit"},
    {"SampleForm::statusLabel::ToolTipText", "Zustand"},
};

// Keys that exist in a file but name texts the localizer never translates.
const std::pair<const char*, const char*> kNeverUsed[] = {
    {"SampleForm::listView1::Text", "x"},   {"SampleForm::listView1::Items", "x"},
    {"SampleForm::iconList::Items", "x"},   {"SampleForm::markedList::Items", "x"},
    {"SampleForm::edit1::Text", "x"},       {"SampleForm::plain::ToolTipText", "x"},
    {"SampleForm::combo1::Text", "x"},
};

using KeySet = std::span<const std::pair<const char*, const char*>>;

// The dictionary is filled directly, without a language file, so these tests do not depend on the
// XML reader. Texts are read as UTF-8 because of the umlauts. If two sets share a key, the later
// one wins.
ZemLocalizer localizerWith(std::initializer_list<KeySet> sets) {
    ZemLocalizer localizer;
    for (KeySet set : sets)
        for (const auto& [key, text] : set)
            localizer.m_dialogDictionary.insert(QString::fromUtf8(key), QString::fromUtf8(text));
    return localizer;
}

TEST(LocalizeForm, TranslatesEveryKindOfControl) {
    SampleForm form;
    // The keys in kNeverUsed act as bait: if one of those texts were looked up, an "x" would
    // appear in the window.
    localizerWith({kGerman, kNeverUsed}).LocalizeForm(&form);

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Muster"));
    // The object name is the middle part of the key, so okButton is found under
    // SampleForm::okButton::Text. Renaming a control therefore loses its translation.
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("okButton"))->text(), QStringLiteral("OK!"));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("label1"))->text(), QStringLiteral("Name (de):"));
    EXPECT_EQ(form.findChild<QCheckBox*>(QStringLiteral("check1"))->text(), QStringLiteral("Prüfen"));
    // A group box has a title rather than a text, as menus and windows do, but its key still ends
    // in Text.
    EXPECT_EQ(form.findChild<QGroupBox*>(QStringLiteral("group1"))->title(), QStringLiteral("Gruppe"));
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("inner"))->text(), QStringLiteral("Innen"));
    auto* tabs = form.findChild<QTabWidget*>(QStringLiteral("tabControl1"));
    // A tab's caption is looked up under the name of its page, tabPage1, not under the name of the
    // tab control.
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Erste"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Zweite"));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("pageLabel"))->text(), QStringLiteral("Auf der Seite"));

    EXPECT_EQ(form.openAction->text(), QStringLiteral("Öffnen..."));
    EXPECT_EQ(form.openAction->toolTip(), QStringLiteral("Eine Datei öffnen"));
    EXPECT_EQ(form.plainAction->text(), QStringLiteral("&Schlicht"));
    // Without a tooltip of its own, an action derives one from its text and drops the ampersand,
    // so "&Schlicht" gives "Schlicht". The bait key would have turned it into "x".
    EXPECT_EQ(form.plainAction->toolTip(), QStringLiteral("Schlicht")) << "a tooltip of its own was set";
    EXPECT_EQ(form.findChild<QMenu*>(QStringLiteral("deep"))->title(), QStringLiteral("Tief"));
    EXPECT_EQ(form.findChild<QAction*>(QStringLiteral("deepItem"))->text(), QStringLiteral("Tiefer Eintrag"));
    EXPECT_EQ(form.findChild<QAction*>(QStringLiteral("quit"))->text(), QStringLiteral("Beenden"));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("barLabel"))->text(), QStringLiteral("Ansicht:"));
    EXPECT_EQ(form.findChild<QToolButton*>(QStringLiteral("helpButton"))->toolTip(), QStringLiteral("Hilfe"));
    EXPECT_EQ(form.findChild<QAction*>(QStringLiteral("aboutItem"))->text(), QStringLiteral("Info..."));
    EXPECT_EQ(form.findChild<QMenu*>(QStringLiteral("fileMenu"))->title(), QStringLiteral("&Datei"));
    // This action belongs to a context menu, which is translated together with the control it is
    // attached to.
    EXPECT_EQ(form.findChild<QAction*>(QStringLiteral("copyItem"))->text(), QStringLiteral("Kopieren"));
    auto* status = form.findChild<QLabel*>(QStringLiteral("statusLabel"));
    EXPECT_EQ(status->text(), QStringLiteral("Bereit"));
    EXPECT_EQ(status->toolTip(), QStringLiteral("Zustand"));

    EXPECT_EQ(form.listBox1->item(2)->text(), QStringLiteral("Drei"));
    // Replacing the item texts must not move the user's selection. The same holds for the combo
    // box below.
    EXPECT_EQ(form.listBox1->currentRow(), 1);
    EXPECT_EQ(form.combo1->itemText(0), QStringLiteral("Rot"));
    EXPECT_EQ(form.combo1->currentIndex(), 1);
    EXPECT_EQ(form.combo1->currentText(), QStringLiteral("Grün"));

    // Row texts of list views, the marked and icon lists and the content of edit fields are data,
    // so they stay as they were although the dictionary has entries for them.
    EXPECT_EQ(form.listView1->topLevelItem(0)->text(0), QStringLiteral("Row"));
    EXPECT_EQ(form.iconList->item(0)->text(), QStringLiteral("Icon"));
    EXPECT_EQ(form.markedList->item(0)->text(), QStringLiteral("Marked"));
    EXPECT_EQ(form.edit1->text(), QStringLiteral("content"));
}

TEST(LocalizeForm, ClassNameIsTheFallbackForAnotherWindowName) {
    SampleForm form;
    // The dictionary knows only keys that begin with SampleForm. After the renaming, a lookup
    // under secondSample finds nothing and is repeated with the class name.
    form.setObjectName(QStringLiteral("secondSample"));
    const QStringList before = form.texts();
    localizerWith({kGerman}).LocalizeForm(&form);
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("okButton"))->text(), QStringLiteral("OK!"));
    EXPECT_EQ(form.combo1->itemText(2), QStringLiteral("Blau"));
    EXPECT_EQ(form.openAction->toolTip(), QStringLiteral("Eine Datei öffnen"));
    // The title key names the window, so only the window's own name finds it.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Sample"));

    // A context menu falls back to its control's class instead, which has no entry here.
    EXPECT_EQ(form.findChild<QAction*>(QStringLiteral("copyItem"))->text(), QStringLiteral("Copy"));
    EXPECT_NE(form.texts(), before);
}

TEST(LocalizeForm, WindowNameWinsOverClassName) {
    SampleForm form;
    ZemLocalizer localizer;
    // Both keys are present, so the result shows which one is tried first.
    localizer.m_dialogDictionary.insert(QStringLiteral("SampleForm::okButton::Text"), QStringLiteral("Klasse"));
    localizer.m_dialogDictionary.insert(QStringLiteral("renamed::okButton::Text"), QStringLiteral("Fenster"));
    form.setObjectName(QStringLiteral("renamed"));
    localizer.LocalizeForm(&form);
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("okButton"))->text(), QStringLiteral("Fenster"));
}

TEST(LocalizeForm, ContextMenuFallsBackToTheControlsClass) {
    SampleForm form;
    form.setObjectName(QStringLiteral("renamed"));
    ZemLocalizer localizer;
    // The copy action hangs on a QListWidget. When the window's name finds nothing, that control's
    // class takes the place of the window's class in the key.
    localizer.m_dialogDictionary.insert(QStringLiteral("QListWidget::copyItem::Text"), QStringLiteral("Kopie"));
    localizer.LocalizeForm(&form);
    EXPECT_EQ(form.findChild<QAction*>(QStringLiteral("copyItem"))->text(), QStringLiteral("Kopie"));
}

TEST(LocalizeForm, EmptyDictionaryOrEmptyTranslationAndMissingParts) {
    SampleForm form;
    const QStringList before = form.texts();
    // A key without an entry leaves the text alone, so an empty dictionary changes nothing at all.
    ZemLocalizer().LocalizeForm(&form);
    EXPECT_EQ(form.texts(), before);

    ZemLocalizer blanking;
    // An entry with an empty text is not the same as no entry: it is applied and blanks the label.
    blanking.m_dialogDictionary.insert(QStringLiteral("SampleForm::label1::Text"), QString());
    blanking.LocalizeForm(&form);
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("label1"))->text(), QString());
    // An empty text is not looked up, so a second pass cannot give it a text again.
    blanking.m_dialogDictionary.insert(QStringLiteral("SampleForm::label1::Text"), QStringLiteral("wieder"));
    blanking.LocalizeForm(&form);
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("label1"))->text(), QString());

    // These calls have no result to compare. The test is that null windows and empty names are
    // accepted without a crash.
    blanking.LocalizeForm(nullptr);
    blanking.LocalizeControlTree(QString(), QStringLiteral("SampleForm"), &form);
    blanking.LocalizeControlTree(QStringLiteral("SampleForm"), QString(), nullptr);
}

TEST(LocalizeForm, ControlTreeOfOnePartOfAWindow) {
    SampleForm form;
    auto* group = form.findChild<QGroupBox*>(QStringLiteral("group1"));
    // A part of a window does not say which window it belongs to, so the caller passes the name.
    // The class name is empty here, which leaves no fallback.
    localizerWith({kGerman}).LocalizeControlTree(QStringLiteral("SampleForm"), QString(), group);
    EXPECT_EQ(group->title(), QStringLiteral("Gruppe"));
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("inner"))->text(), QStringLiteral("Innen"));
    // The dictionary holds "OK!" for this button. It keeps "OK" because it lies outside the group
    // box.
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("okButton"))->text(), QStringLiteral("OK"));
}

TEST(LocalizeForm, OwnedWindowsAreNotPartOfTheWindow) {
    SampleForm form;
    // The dialog is a child object of the form but a window in its own right, so the walk through
    // the form's controls has to stop at it.
    auto* owned = new QDialog(&form);
    auto* button = new QPushButton(QStringLiteral("Owned"), owned);
    // The name is chosen to match an existing key, so the button would turn to "OK!" if the walk
    // entered the dialog.
    button->setObjectName(QStringLiteral("okButton"));
    localizerWith({kGerman}).LocalizeForm(&form);
    EXPECT_EQ(button->text(), QStringLiteral("Owned"));
}

TEST(LocalizeForm, KeptTextIsNeitherTranslatedNorListed) {
    SampleForm form;
    auto* label = form.findChild<QLabel*>(QStringLiteral("label1"));
    label->setText(QStringLiteral("Version: 18.0.0"));
    // The dictionary has an entry for label1, so without this mark the version text would be
    // overwritten with "Name (de):".
    zem::keepText(label);
    localizerWith({kGerman}).LocalizeForm(&form);
    EXPECT_EQ(label->text(), QStringLiteral("Version: 18.0.0"));
    EXPECT_EQ(form.findChild<QCheckBox*>(QStringLiteral("check1"))->text(), QStringLiteral("Prüfen"));
    // The key list has to skip the label too, or the language template would offer a text that is
    // never applied.
    for (const auto& [key, text] : zem::windowKeys(&form)) EXPECT_NE(key, QStringLiteral("SampleForm::label1::Text"));
}

TEST(ContextMenuHelper, AttachFindAndForget) {
    QWidget control;
    EXPECT_EQ(zem::contextMenuOf(&control), nullptr);
    // The control is the menu's parent, so the menu would go with it. Deleting it earlier, as
    // below, is allowed and must clear the attachment.
    auto* menu = new QMenu(&control);
    zem::attachContextMenu(&control, menu);
    EXPECT_EQ(zem::contextMenuOf(&control), menu);
    EXPECT_EQ(control.contextMenuPolicy(), Qt::CustomContextMenu);
    delete menu;
    EXPECT_EQ(zem::contextMenuOf(&control), nullptr) << "a deleted menu must not dangle";
    // Attaching null takes the menu away and gives the control its default policy back.
    zem::attachContextMenu(&control, nullptr);
    EXPECT_EQ(control.contextMenuPolicy(), Qt::DefaultContextMenu);
}

// The template writer and the localizer have to agree on the keys. A key missing from the list
// could not be translated, and a surplus one would ask for a translation without effect. Comparing
// the complete lists catches both, including keys listed twice.
TEST(WindowKeys, AreExactlyTheKeysTheLocalizerReads) {
    SampleForm form;
    QStringList keys;
    for (const auto& [key, text] : zem::windowKeys(&form)) keys << key;
    QStringList expected;
    for (const auto& [key, text] : kGerman) expected << QString::fromUtf8(key);
    keys.sort();
    expected.sort();
    EXPECT_EQ(keys, expected);
    // The order matters for the first pair only: the window's title comes before its controls. Its
    // key repeats the window's name where a control's name would stand.
    const auto pairs = zem::windowKeys(&form);
    EXPECT_EQ(pairs.front(), std::make_pair(QStringLiteral("SampleForm::SampleForm::Text"), QStringLiteral("Sample")));
}

}  // namespace
