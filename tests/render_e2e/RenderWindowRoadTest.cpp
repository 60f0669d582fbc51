// The render window in a real host: how a render ends, the rays it counts, the channel window's
// names reaching the lighting tab, channels that share a name in an EXR file, and the hybrid
// engine's settings reached from the host's menu and kept with the drawing.
#include "WindowFixture.h"

#include "lighting/ChannelForm.h"
#include "lighting/tabLighting.h"
#include "render/CRaytraceView.h"
#include "render/HybridProps.h"
#include "render/RaytraceForm.h"
#include "shell/ControlPanelForm.h"
#include "shell/NumberBox.h"
#include "support/FindChild.h"
#include "support/ModalDriver.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyDoc.h>

#include <OpenImageIO/imageio.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>

#include <algorithm>

using zemhost_test::WindowTest;

namespace {

using zem::test::child;

// Starts the panel's render of the viewport and waits until the window shows its end state.
RaytraceForm* renderAndWait(zemhost_test::RecordingBridge*, HostWindow& window, CRaytraceView* view) {
    QAction* render = window.findChild<QAction*>(QStringLiteral("raytraceButton"));
    if (!render) return nullptr;
    render->trigger();
    RaytraceForm* form = view->window();
    QElapsedTimer clock;
    clock.start();
    while (form && (view->IsRaytracing() || form->StatusText->text().isEmpty()) && clock.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QTest::qWait(10);
    }
    return form;
}

}  // namespace

TEST_F(WindowTest, ARenderEndsFinishedWithItsPassesAndCountsItsOwnRaysLive) {
    openBoxes();
    CKyDoc* doc = host().GetDoc();
    doc->SetMaxPass(0);  // until stopped
    CRaytraceView* view = host().GetRenderView();
    view->SetResolutionType(CKyView::kResolutionPixels);
    view->SetPixelRes(160, 120);
    QAction* render = window->findChild<QAction*>(QStringLiteral("raytraceButton"));
    ASSERT_NE(render, nullptr);
    render->trigger();
    RaytraceForm* form = view->window();
    ASSERT_NE(form, nullptr);
    // While it renders: the rays of this render, although the document has not been told of any.
    QElapsedTimer clock;
    clock.start();
    while (form->m_Pass < 2 && clock.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QTest::qWait(2);
    }
    ASSERT_TRUE(view->IsRaytracing());
    EXPECT_EQ(doc->RaysCast(), 0);
    form->WriteProgress();
    EXPECT_GT(form->RaysPerSecond->text().toLongLong(), 0);
    EXPECT_EQ(form->TimeLeft->text(), QStringLiteral("-")) << "no estimate without a pass limit";
    form->stopButton_Click();
    form->stopButton_Click();  // at once
    for (int i = 0; i < 20 && form->StatusText->text().isEmpty(); ++i) QTest::qWait(20);
    EXPECT_TRUE(form->StatusText->text().startsWith(QStringLiteral("Stopped after pass ")))
        << form->StatusText->text().toStdString();
    form->close();

    // With a pass limit the window ends "Finished" with the passes and the time.
    doc->SetMaxPass(4);
    form = renderAndWait(m_bridge, *window, view);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(view->m_Result, 2);
    const QString finished = QStringLiteral("Finished: 4 passes in 00:00:");
    EXPECT_TRUE(form->windowTitle().startsWith(finished)) << form->windowTitle().toStdString();
    EXPECT_TRUE(form->StatusText->text().startsWith(finished)) << form->StatusText->text().toStdString();
    EXPECT_EQ(form->TimeLeft->text(), QStringLiteral("00:00:00"));
    EXPECT_EQ(form->Pass->text(), QStringLiteral("4"));
    zem::test::saveScreenshot(form, QStringLiteral("render_window_finished"));
    const int falseColour = form->DisplayOption->findData(CKyView::kDisplayFalseColour);
    emit form->DisplayOption->activated(falseColour);
    EXPECT_EQ(view->DisplayMode(), CKyView::kDisplayFalseColour);
    zem::test::saveScreenshot(form, QStringLiteral("render_window_false_colour_render"));
    emit form->DisplayOption->activated(form->DisplayOption->findData(CKyView::kDisplayImage));

    // Rays/s is this render's rays over its time, the first render and the next alike.
    const qint64 first = view->RaysCastThisImage();
    ASSERT_GT(first, 0);
    form->WriteProgress();
    EXPECT_EQ(form->RaysPerSecond->text().toLongLong(), first * 1000 / form->m_Elapsed);
    form->StartRendering();
    clock.restart();
    while ((view->IsRaytracing() || form->StatusText->text().isEmpty()) && clock.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QTest::qWait(10);
    }
    const qint64 second = view->RaysCastThisImage();
    EXPECT_GT(doc->RaysCast(), second) << "the document counts every render";
    // Workers may run ahead into the pass after the last one before they hear of the end, and
    // its rays count too: the same render of four passes casts up to a fifth pass more or less.
    EXPECT_LT(std::abs(double(second - first)), 0.35 * double(first)) << "the same render casts about as many rays";
    form->WriteProgress();
    EXPECT_EQ(form->RaysPerSecond->text().toLongLong(), second * 1000 / form->m_Elapsed);
    form->close();
}

TEST_F(WindowTest, ChannelNamesFromTheChannelWindowReachTheLightingTab) {
    openBoxes();
    CKyDoc* doc = host().GetDoc();
    doc->SetNumLightingChannels(3);
    auto* panel = window->findChild<ControlPanelForm*>();
    ASSERT_NE(panel, nullptr);
    panel->pTabLighting->tabLighting_InitChannels();
    ASSERT_EQ(child<QComboBox>(*panel->pTabLighting, "MaterialGlowChannel")->count(), 3);
    ChannelForm channels;
    channels.m_pView = host().GetRenderView();
    channels.m_pDoc = doc;
    channels.m_pHost = &host();
    channels.show();
    window->drawing().touch();
    ASSERT_TRUE(window->saveAs(folder + QStringLiteral("/channels.zemdrawing")));
    channels.textBox[0]->selectAll();
    QTest::keyClicks(channels.textBox[0], QStringLiteral("Lamps"));
    EXPECT_EQ(child<QComboBox>(*panel->pTabLighting, "MaterialGlowChannel")->itemText(0), QStringLiteral("Lamps"));
    EXPECT_TRUE(window->isModified());
}

TEST_F(WindowTest, ChannelsSharingANameKeepTheirOwnLayersInTheExrFile) {
    openBoxes();
    CKyDoc* doc = host().GetDoc();
    doc->SetMaxPass(1);
    doc->SetNumLightingChannels(2);
    doc->SetChannelName(0, u"Lamps");
    doc->SetChannelName(1, u"Lamps");
    CRaytraceView* view = host().GetRenderView();
    view->SetResolutionType(CKyView::kResolutionPixels);
    view->SetPixelRes(32, 24);
    RaytraceForm* form = renderAndWait(m_bridge, *window, view);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(view->RaytraceImageExists());
    const QString exr = folder + QStringLiteral("/lamps.exr");
    dialogs.asked.clear();
    ASSERT_TRUE(form->SaveImage(exr, 7));
    ASSERT_EQ(dialogs.count("message"), 1);
    EXPECT_TRUE(dialogs.asked.back().text.contains(QStringLiteral("Lamps_2"))) << dialogs.asked.back().text.toStdString();
    auto in = OIIO::ImageInput::open(exr.toStdString());
    ASSERT_TRUE(in) << OIIO::geterror();
    const std::vector<std::string>& names = in->spec().channelnames;
    for (const char* n : {"Lamps.R", "Lamps.G", "Lamps.B", "Lamps_2.R", "Lamps_2.G", "Lamps_2.B", "Background.R"})
        EXPECT_EQ(std::count(names.begin(), names.end(), std::string(n)), 1) << n;
    in->close();
    form->close();
}

TEST_F(WindowTest, TheHostOpensTheHybridSettingsAndTheDrawingKeepsThem) {
    openBoxes();
    const QString path = folder + QStringLiteral("/hybrid.zemdrawing");
    window->drawing().touch();
    ASSERT_TRUE(window->saveAs(path));
    QAction* action = window->findChild<QAction*>(QStringLiteral("hybridPropsAction"));
    ASSERT_NE(action, nullptr);
    zem::test::acceptWhenModal(
        [](QDialog* d) {
            auto* dialog = qobject_cast<HybridProps*>(d);
            ASSERT_NE(dialog, nullptr);
            dialog->SkyDirect->setChecked(false);
            dialog->nSunDirect->setValue(7.0);
        },
        QStringLiteral("HybridProps"));
    action->trigger();
    EXPECT_EQ(host().GetDoc()->HybridControl().m_Flags, 0xFFFFFE);
    EXPECT_EQ(host().GetDoc()->HybridControl().m_nSunDirect, 7);
    EXPECT_TRUE(window->isModified());
    ASSERT_TRUE(window->save());
    ASSERT_TRUE(window->openPath(path));
    EXPECT_EQ(host().GetDoc()->HybridControl().m_Flags, 0xFFFFFE);
    EXPECT_EQ(host().GetDoc()->HybridControl().m_nSunDirect, 7);
}
