/*
 * Tests the render window together with a CRaytraceView: how the image size is worked out, how
 * zoom and tone controls reach the view, and how showing, starting, stopping and closing the
 * window turn into host calls. A test links the form to its view, and to a recording host where
 * calls are checked, before show(), because showing the window is what prepares the document and
 * starts the render. The host's answers to PrepareDocument and StartRender decide how far that
 * goes, and m_StopAtPass can hold it back. Host, view and form are declared in that order so the
 * form, which holds raw pointers, is destroyed first.
 */
#include "render/CRaytraceView.h"
#include "render/RaytraceForm.h"
#include "shell/NumberBox.h"
#include "support/QtPrint.h"
#include "support/RecordingHost.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyDoc.h>

#include <QAction>
#include <QLabel>
#include <gtest/gtest.h>

TEST(RaytraceForm, ImageSizeRules) {
    CKyDoc doc;
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers and the cases
        // can sit in a simple array.
        void (*set)(CRaytraceView&);
        bool limit;
        int width, height;
    } cases[] = {
        {"viewport 10 Mpx at 0.75",
         [](CRaytraceView& v) {
             v.SetResolutionType(CKyView::kResolutionViewport);
             v.SetTotalPixels(10000000);
             v.m_ViewportWidth = 800;
             v.m_ViewportHeight = 600;
         },
         true, 3650, 2736},
        {"print 8.5 x 11 at 300",
         [](CRaytraceView& v) {
             v.SetResolutionType(CKyView::kResolutionPrint);
             v.SetPageSize(8.5f, 11.0f);
             v.SetDensity(300);
         },
         true, 2550, 3300},
        {"8000 x 8000 when shown",
         [](CRaytraceView& v) {
             v.SetResolutionType(CKyView::kResolutionPixels);
             v.SetPixelRes(8000, 8000);
         },
         true, 6928, 6928},
        {"8000 x 8000 when started",
         [](CRaytraceView& v) {
             v.SetResolutionType(CKyView::kResolutionPixels);
             v.SetPixelRes(8000, 8000);
         },
         false, 8000, 8000},
        {"last viewport when unknown",
         [](CRaytraceView& v) {
             v.SetTotalPixels(480000);
             // A width of -1 means the viewport isn't known, so the last size gives the 2:1 shape.
             // 978 x 488 is 477,264 pixels, within the 480,000 set above.
             v.m_ViewportWidth = -1;
             v.m_LastWidth = 1000;
             v.m_LastHeight = 500;
         },
         true, 978, 488},
    };
    for (const Case& c : cases) {
        // A fresh view for each case keeps one case's settings from leaking into the next.
        CRaytraceView view(&doc);
        c.set(view);
        int w = 0, h = 0;
        RaytraceForm::ImageSize(view, c.limit, w, h);
        EXPECT_EQ(w, c.width) << c.what;
        EXPECT_EQ(h, c.height) << c.what;
    }
}

TEST(RaytraceForm, ZoomSequences) {
    CKyDoc doc;
    CRaytraceView view(&doc);
    RaytraceForm form;
    form.m_pView = &view;
    view.SetMagnification(0.25f);
    QStringList shown;
    for (int i = 0; i < 3; ++i) {
        form.zoomIn_Click();
        shown << form.Magnification->text();
    }
    // Starting at 0.25, each click doubles the magnification.
    EXPECT_EQ(shown, (QStringList{"0.500", "1.000", "2.000"}));
    // 3.0 is not a power of two. Zooming out must land on 2.0, the next one below, where plain
    // halving would give 1.5.
    view.SetMagnification(3.0f);
    shown.clear();
    for (int i = 0; i < 3; ++i) {
        form.zoomOut_Click();
        shown << form.Magnification->text();
    }
    EXPECT_EQ(shown, (QStringList{"2.000", "1.000", "0.500"}));
}

TEST(RaytraceForm, StoredImageIsShownWithoutRendering) {
    zem::test::RecordingHost host;
    CRaytraceView view(host.doc.get());
    view.m_pHost = &host;
    // With -1 here, show() displays what the view already has and neither prepares the document
    // nor starts a render.
    view.m_StopAtPass = -1;
    RaytraceForm form;
    form.m_pView = &view;
    form.m_pHost = &host;
    form.show();
    EXPECT_FALSE(host.log.called("PrepareDocument"));
    EXPECT_FALSE(host.log.called("StartRender"));
    EXPECT_FALSE(form.stopButton->isEnabled());
    EXPECT_FALSE(form.Continue->isEnabled());
    form.close();
    // Closing the window sets the view's result and tells the host, even though nothing was
    // rendered.
    EXPECT_EQ(view.m_Result, 1);
    EXPECT_TRUE(host.log.called("RenderWindowClosed"));
}

TEST(RaytraceForm, StartPreparesTheDocumentAndStartsTheRender) {
    zem::test::RecordingHost host;
    // Both answers must be nonzero. If PrepareDocument gives 0, the form never gets to
    // StartRender.
    host.log.setAnswer("PrepareDocument", 1);
    host.log.setAnswer("StartRender", 1);
    CRaytraceView view(host.doc.get());
    view.m_pHost = &host;
    view.SetResolutionType(CKyView::kResolutionPixels);
    view.SetPixelRes(320, 240);
    RaytraceForm form;
    form.m_pView = &view;
    form.m_pHost = &host;
    form.show();
    ASSERT_TRUE(host.log.called("StartRender"));
    EXPECT_EQ(host.log.callsTo("StartRender")[0].args[1], "200000");
    EXPECT_EQ(form.Resolution->text(), QStringLiteral("320 x 240"));
    EXPECT_TRUE(form.stopButton->isEnabled());
    EXPECT_FALSE(form.startRendering->isEnabled());
    zem::test::saveScreenshot(&form, QStringLiteral("render_window"));
    // Two-stage stop: the first click waits for the pass end, the second stops at once.
    form.m_Started = 1;
    form.stopButton_Click();
    EXPECT_EQ(view.m_bStopAfterPass, 1);
    EXPECT_NE(form.stopMsg, nullptr);
    form.stopButton_Click();
    // The second click takes back the wait for the pass end and removes the message, then leaves
    // the buttons ready for a new start.
    EXPECT_EQ(view.m_bStopAfterPass, 0);
    EXPECT_EQ(form.stopMsg, nullptr);
    EXPECT_FALSE(form.stopButton->isEnabled());
    EXPECT_TRUE(form.startRendering->isEnabled());
    form.close();
}

TEST(RaytraceForm, AnImageTooLargeForTheMachineIsRefusedWithItsSize) {
    // The host starts the view's render for real; 65536 x 65536 pixels are refused before the
    // film is allocated, and the window says why and stops.
    struct StartingHost : zem::test::RecordingHost {
        int StartRender(CKyView* pView, int value) override {
            // The base call keeps the entry in the log, which the test looks up later. Its return
            // value is dropped in favour of the view's own result.
            RecordingHost::StartRender(pView, value);
            return pView->StartRaytracing();
        }
    } host;
    host.log.setAnswer("PrepareDocument", 1);
    CRaytraceView view(host.doc.get());
    view.m_pHost = &host;
    view.SetResolutionType(CKyView::kResolutionPixels);
    // 65536 x 65536 is 4,294,967,296 pixels, one more than an unsigned 32-bit number can hold, so
    // a size computed in 32 bits would wrap to 0.
    view.SetPixelRes(65536, 65536);
    zem::test::ScriptedDialogs script;
    // The refusal appears in a message box during show(), so its answer has to be scripted
    // beforehand.
    script.buttons = {QMessageBox::Ok};
    RaytraceForm form;
    form.m_pView = &view;
    form.m_pHost = &host;
    form.show();
    ASSERT_TRUE(host.log.called("StartRender"));
    ASSERT_EQ(script.count("message"), 1);
    EXPECT_TRUE(script.asked.back().text.contains(QStringLiteral("65536 x 65536 pixels needs about"))) << script.asked.back().text.toStdString();
    EXPECT_FALSE(form.stopButton->isEnabled());
    EXPECT_TRUE(form.startRendering->isEnabled());
    EXPECT_EQ(view.IsRaytracing(), 0);
    form.close();
}

TEST(RaytraceForm, FailedPreparationStopsAndClosesWithAPassLimit) {
    zem::test::RecordingHost host;  // PrepareDocument answers 0
    CRaytraceView view(host.doc.get());
    view.m_pHost = &host;
    // With a pass limit set, a failed preparation also closes the window, so it doesn't stay open
    // with nothing to render.
    view.m_StopAtPass = 5;
    RaytraceForm form;
    form.m_pView = &view;
    form.m_pHost = &host;
    form.show();
    EXPECT_FALSE(host.log.called("StartRender"));
    EXPECT_FALSE(form.isVisible());
}

TEST(RaytraceForm, LongUnsavedRenderAsksBeforeRestarting) {
    zem::test::RecordingHost host;
    CRaytraceView view(host.doc.get());
    view.m_pHost = &host;
    // Keeps show() from preparing the document, so the PrepareDocument call checked below must
    // come from StartRendering().
    view.m_StopAtPass = -1;
    RaytraceForm form;
    form.m_pView = &view;
    form.m_pHost = &host;
    form.show();
    // Only a view with more than 20 minutes of unsaved work asks; a fresh view has none.
    zem::test::ScriptedDialogs script;
    script.buttons = {QMessageBox::Cancel};
    form.StartRendering();
    // Covers the path where no question is asked: no message box appears and the start goes
    // straight on to the host.
    EXPECT_EQ(script.count("message"), 0);
    EXPECT_TRUE(host.log.called("PrepareDocument"));
    form.close();
}

TEST(RaytraceForm, ToneBoxesWriteTheView) {
    CKyDoc doc;
    CRaytraceView view(&doc);
    RaytraceForm form;
    form.m_pView = &view;
    // The form is never shown and has no host here, so setting a box's value must reach the view
    // by itself. The three numbers have exact binary forms and lose nothing between double and
    // float.
    form.Brightness->setValue(0.25);
    form.Burn->setValue(-0.5);
    form.Saturation->setValue(1.75);
    EXPECT_FLOAT_EQ(view.Brightness(), 0.25f);
    EXPECT_FLOAT_EQ(view.Burn(), -0.5f);
    EXPECT_FLOAT_EQ(view.Saturation(), 1.75f);
}
