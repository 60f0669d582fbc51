// The second road of a user: the panel's render button renders the viewport pass by pass in the
// render window, then the image is saved as PNG and EXR.
#include "WindowFixture.h"

#include "host/FormPtr.h"
#include "render/CRaytraceView.h"
#include "render/RTDisplay.h"
#include "render/RaytraceForm.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyDoc.h>

#include <OpenImageIO/imageio.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

using zemhost_test::WindowTest;

namespace {

// Finds the window through Qt's list of top-level widgets, because the button's action does not
// hand it back. The visibility test skips forms that exist but are hidden or closed. Returns null
// when none is open.
RaytraceForm* openRenderWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<RaytraceForm*>(w); form && form->isVisible()) return form;
    return nullptr;
}

}  // namespace

TEST_F(WindowTest, RenderButtonRendersTheViewportAndTheImageSaves) {
    openBoxes();
    CKyDoc* doc = host().GetDoc();
    ASSERT_NE(doc, nullptr);
    // The limit and the size must be set before the button is triggered. Three passes at 96 x 64
    // keep the render short, and fixed pixels make the size independent of the viewport.
    doc->SetMaxPass(3);
    CRaytraceView* view = host().GetRenderView();
    ASSERT_NE(view, nullptr);
    view->SetResolutionType(CKyView::kResolutionPixels);
    view->SetPixelRes(96, 64);

    QAction* render = window->findChild<QAction*>(QStringLiteral("raytraceButton"));
    ASSERT_NE(render, nullptr);
    render->trigger();
    RaytraceForm* form = openRenderWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());

    QElapsedTimer clock;
    clock.start();
    // The trigger returns while the render is still running, so the test has to keep the event
    // loop going itself. m_Result stays 0 until the render ends, and 60 seconds is the longest
    // wait.
    while (view->m_Result == 0 && clock.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
    // 2 is the result of a stop at the pass limit. After a timeout it would still be 0.
    ASSERT_EQ(view->m_Result, 2) << "the render did not stop at its pass limit";
    EXPECT_EQ(view->Pass(), 3);
    int w = 0, h = 0;
    view->Resolution(w, h);
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 64);
    // Lets updates still queued from the last pass reach the window before the picture is taken.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    zem::test::saveScreenshot(form, QStringLiteral("render_window_e2e"));

    const QString png = folder + QStringLiteral("/road.png");
    const QString exr = folder + QStringLiteral("/road.exr");
    // The second argument chooses the file format: 4 goes with the PNG and 8 with the EXR.
    ASSERT_TRUE(form->SaveImage(png, 4));
    ASSERT_TRUE(form->SaveImage(exr, 8));
    const QImage picture(png);
    EXPECT_EQ(picture.size(), QSize(96, 64));
    // Something was rendered: not every pixel is the same.
    bool varies = false;
    // Each pixel is compared with the top left one. The break leaves only the inner loop, and the
    // !varies condition ends the outer one.
    for (int y = 0; y < picture.height() && !varies; ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != picture.pixel(0, 0)) {
                varies = true;
                break;
            }
    EXPECT_TRUE(varies);
    auto in = OIIO::ImageInput::open(exr.toStdString());
    ASSERT_TRUE(in) << OIIO::geterror();
    EXPECT_EQ(in->spec().width, 96);
    EXPECT_EQ(in->spec().height, 64);
    // Four channels at least, so a file with red, green and blue alone would fail.
    EXPECT_GE(in->spec().nchannels, 4);
    in->close();
    form->close();
}

TEST_F(WindowTest, AFailedSaveIsReportedAndLeavesNoFile) {
    openBoxes();
    CRaytraceView* view = host().GetRenderView();
    ASSERT_NE(view, nullptr);
    RaytraceForm form;
    form.m_pView = view;
    form.m_pHost = &host();
    // The folder does not exist, so the file cannot be created.
    const QString path = folder + QStringLiteral("/missing-folder/road.png");
    // Clears messages recorded while the window was being set up, so the count below covers this
    // save alone.
    dialogs.asked.clear();
    EXPECT_FALSE(form.SaveImage(path, 4));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(dialogs.count("message"), 1);
}
