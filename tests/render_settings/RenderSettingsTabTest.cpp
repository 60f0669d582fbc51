/*
 * Drives a tabRenderSettings page through its widgets and compares it with the CKyDoc behind it,
 * in both directions. A test puts values in the document, has the page load them with Reset, acts
 * on a widget, then reads the document, the host's call log and the dialogs that were asked. The
 * host, the view, the dialogs and the page come together in a Fixture, and table tests build a new
 * one per case so that nothing carries over. Answers to file dialogs are queued, so paths and
 * filter numbers have to be pushed before the click that asks for them.
 */
#include "render/CRaytraceView.h"
#include "render/RenderTabForm.h"
#include "render/tabRenderSettings.h"
#include "shell/NumberBox.h"
#include "support/QtPrint.h"
#include "support/RecordingHost.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyDoc.h>

#include <QCheckBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Members are built in this order and destroyed in reverse: doc refers into host, view takes the
// address of doc, and tab comes last so that it goes away before the host and view it points to.
struct Fixture {
    zem::test::RecordingHost host;
    CKyDoc& doc = *host.doc;
    CRaytraceView view{&doc};
    zem::test::ScriptedDialogs dialogs;
    tabRenderSettings tab;

    Fixture() {
        host.renderView = &view;
        tab.m_pHost = &host;
    }
    // Loads the page from the document and then empties the log, so later counts start at zero. A
    // test that checks what loading itself does calls tab.Reset() directly and keeps the log.
    void reset() {
        tab.Reset();
        host.log.clear();
    }
    // The document hands out a view with its own length, so the size is passed on rather than
    // relying on a terminator. The QString is a copy and stays valid when the path changes later.
    QString savePath() const {
        const std::u16string_view path = doc.AutoSavePath();
        return QString::fromUtf16(path.data(), static_cast<qsizetype>(path.size()));
    }
};

// False means that at least one of the two is disabled, not necessarily both.
bool autosaveControlsEnabled(const tabRenderSettings& tab) {
    return tab.AutosavePasses->isEnabled() && tab.Browse->isEnabled();
}

}  // namespace

TEST(RenderSettingsTab, ShowsTheDocumentWithoutWritingIt) {
    Fixture f;
    // kNoPlants is a negative flag: when the bit is set the plants box shows unchecked. The
    // materials bit is left out, so that box must be unchecked too.
    f.doc.m_RenderFlags = CKyDoc::kUseObjectColors | CKyDoc::kNoPlants;
    f.doc.SetMaxPass(25);
    f.doc.m_AutoSaveInterval = 3;
    f.tab.Reset();
    EXPECT_FALSE(f.tab.checkUseMaterials->isChecked());
    EXPECT_TRUE(f.tab.checkUseObjectColors->isChecked());
    EXPECT_FALSE(f.tab.checkUsePlants->isChecked());
    EXPECT_EQ(f.tab.Passes->displayText(), QStringLiteral("25"));
    EXPECT_EQ(f.tab.AutosavePasses->displayText(), QStringLiteral("3"));
    EXPECT_FALSE(f.tab.Autosave->isChecked());
    EXPECT_FALSE(f.host.log.called("RefreshDocument"));
    EXPECT_EQ(f.doc.m_RenderFlags, CKyDoc::kUseObjectColors | CKyDoc::kNoPlants);
    EXPECT_EQ(f.tab.pRenderTabForm->m_pHost, &f.host);
    EXPECT_TRUE(f.dialogs.asked.empty());
}

TEST(RenderSettingsTab, DenoiseFinalImageShowsAndSetsTheDocument) {
    // Both start values are needed because the click toggles: 0 must become 1, and 1 must become
    // 0.
    for (int on : {0, 1}) {
        Fixture f;
        f.doc.SetDenoiseFinal(on);
        f.tab.Reset();
        EXPECT_EQ(f.tab.DenoiseFinal->isChecked(), on != 0);
        EXPECT_EQ(f.doc.DenoiseFinal(), on);  // showing writes nothing
        f.tab.DenoiseFinal->click();
        EXPECT_EQ(f.doc.DenoiseFinal(), on ? 0 : 1);
    }
}

// The document has no separate switch for the clamp: 0 stands for off. The number typed by the
// user therefore lives in the box while the clamp is off, and goes to the document when it is
// switched on.
TEST(RenderSettingsTab, TheIndirectClampIsOffUntilSwitchedOnAndKeepsItsValueWhenOff) {
    Fixture f;
    f.reset();
    EXPECT_FALSE(f.tab.ClampIndirect->isChecked());
    EXPECT_FALSE(f.tab.ClampValue->isEnabled());
    f.tab.ClampValue->setValue(40.0);  // no clamp while the switch is off
    EXPECT_EQ(f.doc.IndirectClamp(), 0.0f);
    f.tab.ClampIndirect->click();
    EXPECT_TRUE(f.tab.ClampValue->isEnabled());
    EXPECT_FLOAT_EQ(f.doc.IndirectClamp(), 40.0f);
    EXPECT_TRUE(f.host.log.called("RefreshDocument"));
    f.tab.ClampValue->setValue(2.5);
    EXPECT_FLOAT_EQ(f.doc.IndirectClamp(), 2.5f);
    // Switching off writes 0 to the document but leaves 2.5 in the box, ready for the next time it
    // is switched on.
    f.tab.ClampIndirect->click();
    EXPECT_EQ(f.doc.IndirectClamp(), 0.0f);
    EXPECT_EQ(f.tab.ClampValue->valueDouble(), 2.5);
    // A document with a clamp shows it without writing anything.
    f.doc.SetIndirectClamp(7.0f);
    f.reset();
    EXPECT_TRUE(f.tab.ClampIndirect->isChecked());
    EXPECT_EQ(f.tab.ClampValue->valueDouble(), 7.0);
    EXPECT_FALSE(f.host.log.called("RefreshDocument"));
    EXPECT_FLOAT_EQ(f.doc.IndirectClamp(), 7.0f);
}

// All four pairs of switch and path are tried. With the switch on and no path, the box still shows
// checked, but the controls stay disabled.
TEST(RenderSettingsTab, AutosaveControlsNeedTheSwitchAndAStoredPath) {
    struct Case {
        int on;
        const char16_t* path;
        bool enabled;
    } cases[] = {{0, u"", false}, {1, u"", false}, {0, u"/tmp/a.jpg", false}, {1, u"/tmp/a.jpg", true}};
    for (const Case& c : cases) {
        Fixture f;
        f.doc.m_bAutoSave = c.on;
        f.doc.SetAutoSavePath(c.path);
        f.tab.Reset();
        EXPECT_EQ(f.tab.Autosave->isChecked(), c.on != 0);
        EXPECT_EQ(autosaveControlsEnabled(f.tab), c.enabled) << c.on << " " << zem::test::toUtf8(c.path);
        EXPECT_EQ(f.tab.Browse->toolTip(), QString::fromUtf16(c.path));
    }
}

TEST(RenderSettingsTab, RenderOptionsSetTheirFlagsAndRefreshTheDocument) {
    Fixture f;
    f.doc.m_RenderFlags = CKyDoc::kUseMaterials;
    f.reset();
    // Plants: unchecking leaves them out (value 4), checking takes them back.
    ASSERT_TRUE(f.tab.checkUsePlants->isChecked());
    // Unchecking sets a bit here, while unchecking materials further down clears one. Each click
    // must refresh the document exactly once, which gives four refreshes after four clicks.
    f.tab.checkUsePlants->click();
    EXPECT_EQ(f.doc.m_RenderFlags, CKyDoc::kUseMaterials | CKyDoc::kNoPlants);
    EXPECT_EQ(f.host.log.count("RefreshDocument"), 1);
    f.tab.checkUsePlants->click();
    EXPECT_EQ(f.doc.m_RenderFlags, CKyDoc::kUseMaterials);
    EXPECT_EQ(f.host.log.count("RefreshDocument"), 2);

    f.tab.checkUseObjectColors->click();
    EXPECT_EQ(f.doc.m_RenderFlags, CKyDoc::kUseMaterials | CKyDoc::kUseObjectColors);
    // Materials and object colours are independent bits: clearing the first leaves the second set,
    // and setting the second above did not clear the first.
    f.tab.checkUseMaterials->click();
    EXPECT_EQ(f.doc.m_RenderFlags, CKyDoc::kUseObjectColors);
    EXPECT_EQ(f.host.log.count("RefreshDocument"), 4);
    for (const zem::test::Call& call : f.host.log.callsTo("RefreshDocument")) EXPECT_EQ(call.args[0], "ptr");
}

TEST(RenderSettingsTab, PassesAndIntervalAreWrittenAtOnce) {
    Fixture f;
    f.doc.m_bAutoSave = 1;
    f.doc.SetAutoSavePath(u"/tmp/a.jpg");
    f.reset();
    f.tab.Passes->setValue(40.0);
    EXPECT_EQ(f.doc.GetMaxPass(), 40);
    // Zero is a valid pass limit, meaning until stopped, so it must arrive unchanged. The interval
    // box below differs: it raises 0 to 1.
    f.tab.Passes->setValue(0.0);
    EXPECT_EQ(f.doc.GetMaxPass(), 0);
    f.tab.AutosavePasses->setValue(5.0);
    EXPECT_EQ(f.doc.m_AutoSaveInterval, 5);
    f.tab.AutosavePasses->setValue(0.0);  // below the box's minimum
    EXPECT_EQ(f.doc.m_AutoSaveInterval, 1);
}

TEST(RenderSettingsTab, SwitchingOnWithAStoredPathOpensNoDialog) {
    Fixture f;
    f.doc.SetAutoSavePath(u"/tmp/renders/a.png");
    // A format other than the default shows that switching on keeps the stored one instead of
    // choosing again.
    f.doc.m_AutoSaveFormat = 4;
    f.reset();
    f.tab.Autosave->click();
    EXPECT_TRUE(f.dialogs.asked.empty());
    EXPECT_EQ(f.doc.m_bAutoSave, 1);
    EXPECT_EQ(f.doc.m_AutoSaveFormat, 4);
    EXPECT_TRUE(autosaveControlsEnabled(f.tab));
    EXPECT_EQ(f.tab.Browse->toolTip(), QStringLiteral("/tmp/renders/a.png"));
    // Switching off keeps the path, so it can be switched on again without a dialog.
    f.tab.Autosave->click();
    EXPECT_EQ(f.doc.m_bAutoSave, 0);
    EXPECT_FALSE(autosaveControlsEnabled(f.tab));
    EXPECT_EQ(f.savePath(), QStringLiteral("/tmp/renders/a.png"));
}

TEST(RenderSettingsTab, CancellingTheDialogLeavesAutosaveOff) {
    Fixture f;
    f.reset();
    // An empty path is how the scripted dialog reports a cancel. The click has already checked the
    // box, so the page must take the check back.
    f.dialogs.paths.push_back(QString());
    f.tab.Autosave->click();
    ASSERT_EQ(f.dialogs.count("saveFile"), 1);
    EXPECT_FALSE(f.tab.Autosave->isChecked());
    EXPECT_EQ(f.doc.m_bAutoSave, 0);
    EXPECT_FALSE(autosaveControlsEnabled(f.tab));
    EXPECT_TRUE(f.savePath().isEmpty());
    EXPECT_TRUE(f.tab.autosavePath.isEmpty());
}

// A known filter number decides the format, even over the extension: r.tif gives 3 with filter 3,
// but 2 when the filter is 0 and the extension decides. The .bmp name ends up with 1, the same
// format as a .jpg.
TEST(RenderSettingsTab, AChosenFileGivesPathFormatAndNextStartFolder) {
    struct Case {
        const char* file;
        int filter;  // as the dialog reports it; 0 = not known
        int format;
    } cases[] = {{"/tmp/out/r.exr", 7, 7}, {"/tmp/out/r.tif", 3, 3}, {"/tmp/out/r.png", 0, 4},
                 {"/tmp/out/r.ZemImage", 0, 9}, {"/tmp/out/r.tif", 0, 2}, {"/tmp/out/r.bmp", 0, 1}};
    for (const Case& c : cases) {
        Fixture f;
        f.reset();
        f.dialogs.paths.push_back(QString::fromLatin1(c.file));
        f.dialogs.filterNumbers.push_back(c.filter);
        f.tab.Autosave->click();
        ASSERT_EQ(f.dialogs.count("saveFile"), 1) << c.file;
        EXPECT_TRUE(f.dialogs.asked[0].text.isEmpty()) << "the first dialog starts in the current folder";
        EXPECT_EQ(f.savePath(), QString::fromLatin1(c.file));
        EXPECT_EQ(f.doc.m_AutoSaveFormat, c.format) << c.file;
        EXPECT_EQ(f.doc.m_bAutoSave, 1);
        EXPECT_TRUE(autosaveControlsEnabled(f.tab));
        EXPECT_EQ(f.tab.Browse->toolTip(), QString::fromLatin1(c.file));
        // Only the folder is remembered, without the file name, as the place where the next dialog
        // starts.
        EXPECT_EQ(f.tab.autosavePath, QStringLiteral("/tmp/out"));
    }
}

TEST(RenderSettingsTab, BrowseReplacesPathAndFormatOrKeepsThemWhenCancelled) {
    Fixture f;
    f.doc.m_bAutoSave = 1;
    f.doc.SetAutoSavePath(u"/tmp/a.jpg");
    f.doc.m_AutoSaveFormat = 1;
    f.reset();
    // This differs from the folder of the stored file, so the checks below can tell that the
    // dialog starts in the remembered folder and not beside /tmp/a.jpg.
    f.tab.autosavePath = QStringLiteral("/tmp/last");
    f.dialogs.paths.push_back(QString());
    f.tab.Browse->click();
    EXPECT_EQ(f.savePath(), QStringLiteral("/tmp/a.jpg"));
    EXPECT_EQ(f.doc.m_AutoSaveFormat, 1);
    EXPECT_EQ(f.tab.autosavePath, QStringLiteral("/tmp/last"));

    f.dialogs.paths.push_back(QStringLiteral("/srv/images/b.hdr"));
    f.dialogs.filterNumbers.push_back(6);
    f.tab.Browse->click();
    ASSERT_EQ(f.dialogs.count("saveFile"), 2);
    // The cancelled dialog did not move the start folder, so both dialogs began in the same place.
    // Only the accepted choice changes it, to /srv/images.
    EXPECT_EQ(f.dialogs.asked[0].text, QStringLiteral("/tmp/last"));
    EXPECT_EQ(f.dialogs.asked[1].text, QStringLiteral("/tmp/last"));
    EXPECT_EQ(f.savePath(), QStringLiteral("/srv/images/b.hdr"));
    EXPECT_EQ(f.doc.m_AutoSaveFormat, 6);
    EXPECT_EQ(f.tab.Browse->toolTip(), QStringLiteral("/srv/images/b.hdr"));
    EXPECT_EQ(f.tab.autosavePath, QStringLiteral("/srv/images"));
    EXPECT_EQ(f.doc.m_bAutoSave, 1);
}

TEST(RenderSettingsTab, AnOverlongPathIsRefusedWithAMessageAndNeverCut) {
    // The folder takes 5 + 240 + 1 = 246 characters. With the 4 of ".jpg", five letters f give
    // 255, the longest path accepted, and six give 256, the first one refused.
    const QString folder = QStringLiteral("/tmp/") + QString(240, u'd') + u'/';
    const QString fits = folder + QString(255 - folder.size() - 4, u'f') + QStringLiteral(".jpg");
    const QString tooLong = folder + QString(256 - folder.size() - 4, u'f') + QStringLiteral(".jpg");
    ASSERT_EQ(fits.size(), 255);
    ASSERT_EQ(tooLong.size(), 256);

    // Switching on with no stored path: refused, so automatic saving stays off.
    Fixture f;
    f.reset();
    f.dialogs.paths.push_back(tooLong);
    f.dialogs.filterNumbers.push_back(4);
    f.tab.Autosave->click();
    ASSERT_EQ(f.dialogs.count("message"), 1);
    EXPECT_EQ(f.dialogs.asked.back().icon, QMessageBox::Warning);
    EXPECT_TRUE(f.dialogs.asked.back().text.contains(QStringLiteral("255")));
    EXPECT_FALSE(f.tab.Autosave->isChecked());
    EXPECT_EQ(f.doc.m_bAutoSave, 0);
    EXPECT_TRUE(f.savePath().isEmpty());
    // Filter 4 came with the refused path. The format must not change either, so path and format
    // are taken together or not at all.
    EXPECT_EQ(f.doc.m_AutoSaveFormat, CKyDoc::kSaveJpeg);

    // Browsing with a stored path: the old one stays; 255 characters are taken whole.
    f.dialogs.paths.push_back(fits);
    // The refusal left the switch off and no path stored, so this click asks for a file again.
    f.tab.Autosave->click();
    ASSERT_EQ(f.savePath(), fits);
    f.dialogs.paths.push_back(tooLong);
    f.dialogs.filterNumbers.push_back(7);
    f.tab.Browse->click();
    // The count includes the refusal above. Filter 7 is dropped with its path, so the format stays
    // 1.
    EXPECT_EQ(f.dialogs.count("message"), 2);
    EXPECT_EQ(f.savePath(), fits);
    EXPECT_EQ(f.doc.m_AutoSaveFormat, 1);
    EXPECT_EQ(f.tab.Browse->toolTip(), fits);
    EXPECT_EQ(f.doc.m_bAutoSave, 1);
}

TEST(RenderSettingsTab, Screenshot) {
    Fixture f;
    f.doc.m_bAutoSave = 1;
    f.doc.SetAutoSavePath(u"/tmp/renders/a.png");
    // Set before Reset, which also gives the embedded form its host.
    f.view.SetDepthOfField(0.25f);
    f.tab.Reset();
    f.tab.resize(300, f.tab.sizeHint().height());
    f.tab.show();
    // The page holds its own controls besides the embedded form, so it must be the taller of the
    // two.
    EXPECT_GT(f.tab.height(), f.tab.pRenderTabForm->height());
    zem::test::saveScreenshot(&f.tab, QStringLiteral("render_settings_tab"));
}
