#include "render/CRaytraceView.h"
#include "render/LuminanceHistogramView.h"
#include "render/RTDisplay.h"
#include "render/FalseColourLegend.h"
#include "render/RaytraceForm.h"
#include "support/QtPrint.h"
#include "support/PictureMeasure.h"
#include "support/RecordingHost.h"
#include "support/Screenshot.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMenu>

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyMaterial.h>
#include <kyobjects/CKyMesh.h>
#include <kyobjects/CKyRaytraceNotify.h>

#include <QCoreApplication>
#include <QImage>
#include <QThread>
#include <gtest/gtest.h>

namespace {

CKyRaytraceNotify note(int type, int pass, std::uint32_t elapsed = 0, int scanline = 0) {
    CKyRaytraceNotify n;
    n.m_Type = type;
    n.m_Pass = pass;
    n.m_Elapsed = elapsed;
    n.m_Scanline = scanline;
    return n;
}

// A view whose modal window exists (as after a launch) without running it.
struct Bridge {
    // The order of these members matters: the view is built from the host's document, so the host
    // must be constructed first and destroyed last.
    zem::test::RecordingHost host;
    CRaytraceView view{host.doc.get()};
    RaytraceForm* form = nullptr;
    Bridge() {
        view.m_pHost = &host;
        view.m_pModalForm = new CRaytraceFormPtr();
        form = new RaytraceForm();
        view.m_pModalForm->reset(form);
        form->m_pView = &view;
        form->m_pHost = &host;
    }
    // The destructor body runs before the members go, so the form is deleted while the view and
    // host it points to still exist.
    ~Bridge() { delete form; }
    int notify(int type, int pass, std::uint32_t elapsed = 0) {
        CKyRaytraceNotify n = note(type, pass, elapsed);
        return view.Notify(&n);
    }
};

class RepaintCounter : public QObject {
public:
    int updates = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::UpdateRequest || e->type() == QEvent::Paint) ++updates;
        // Returning false lets the event travel on, so counting does not keep the widget from
        // painting.
        return false;
    }
};

}  // namespace

TEST(RaytraceView, ConstructionAndCopyKeepSettingsNotWindows) {
    CKyDoc doc;
    CRaytraceView view(&doc);
    EXPECT_EQ(view.m_StopAtPass, 0);
    EXPECT_EQ(view.m_LastWidth, -1);
    EXPECT_EQ(view.m_LastHeight, -1);
    EXPECT_EQ(view.m_pModalForm, nullptr);
    view.m_StopAtPass = 7;
    view.m_bAllowContinue = 1;
    view.m_pModalForm = new CRaytraceFormPtr();
    CRaytraceView copy(view);
    EXPECT_EQ(copy.m_StopAtPass, 7);
    EXPECT_EQ(copy.m_bAllowContinue, 1);
    // The window belongs to the original alone, so the copy starts with no window and a result of
    // 0, while the pass limit and the continue setting are carried over.
    EXPECT_EQ(copy.m_pModalForm, nullptr);
    EXPECT_EQ(copy.m_Result, 0);
}

TEST(RaytraceView, PassLimitStopsAtTheEndOfThePass) {
    for (int allowContinue : {0, 1}) {
        Bridge b;
        b.view.m_StopAtPass = 3;
        b.view.m_bAllowContinue = allowContinue;
        // Disabled beforehand, so that an enabled button afterwards can only come from the stop at
        // the pass limit.
        b.form->Continue->setEnabled(false);
        EXPECT_EQ(b.notify(1, 0), 1);
        EXPECT_EQ(b.notify(6, 2, 100), 1);
        // Type 5 is progress and type 6 a pass end. Progress inside pass 3 still answers 1, and
        // only the end of pass 3 reaches the limit and answers 0.
        EXPECT_EQ(b.notify(5, 3, 150), 1);
        EXPECT_EQ(b.notify(6, 3, 200), 0);
        EXPECT_EQ(b.view.m_Result, 2);
        EXPECT_EQ(b.form->m_Kill, 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(b.form->Continue->isEnabled(), allowContinue == 1);
    }
}

TEST(RaytraceView, StopRequestIsCarriedOutWhenThePassEnds) {
    Bridge b;
    b.view.m_bHostFlag = 1;
    b.notify(6, 4, 100);
    b.view.m_bStopAfterPass = 1;
    EXPECT_EQ(b.notify(5, 5, 120), 1);  // not before the pass ends
    EXPECT_EQ(b.view.m_Result, 0);
    EXPECT_EQ(b.notify(6, 5, 200), 0);
    EXPECT_EQ(b.view.m_Result, 2);
    // The request is used up when it is carried out. Left set, it would end the next render after
    // one pass.
    EXPECT_EQ(b.view.m_bStopAfterPass, 0);
    EXPECT_EQ(b.view.m_bHostFlag, 0);
    EXPECT_EQ(b.view.m_bPassComplete, 1);
}

TEST(RaytraceView, FailureSetsResultAndStillLetsTheRendererGoOn) {
    Bridge b;
    // A failure is reported through m_Result and m_Kill and not through the answer, which stays 1.
    // Types 2 and 99 are answered with 1 as well.
    EXPECT_EQ(b.notify(4, 1), 1);
    EXPECT_EQ(b.view.m_Result, -1);
    EXPECT_EQ(b.form->m_Kill, 1);
    EXPECT_EQ(b.notify(2, 1), 1);
    EXPECT_EQ(b.notify(99, 1), 1);
}

TEST(RaytraceView, ProgressRepaintsOnlyAfterMoreThanSixSeconds) {
    struct Case {
        std::uint32_t elapsed;
        bool repaints;
    } cases[] = {{6000, false}, {6001, true}};
    for (const Case& c : cases) {
        Bridge b;
        b.form->resize(400, 300);
        b.form->show();
        // The first paint after show() must be over before the counter is installed, or it would
        // count as a repaint.
        QCoreApplication::processEvents();
        RepaintCounter counter;
        b.form->rtDisplay->installEventFilter(&counter);
        // Times are in milliseconds and measured from the last display. With that at 0, 6000 is
        // not yet more than six seconds and 6001 is. The elapsed time is stored in both cases.
        b.form->m_LastDisplay = 0;
        b.notify(5, 1, c.elapsed);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(counter.updates > 0, c.repaints) << c.elapsed;
        EXPECT_EQ(b.form->m_Elapsed, static_cast<int>(c.elapsed));
        b.form->hide();
    }
}

TEST(RaytraceView, UpdateLoadShowsProgressUntilStopped) {
    Bridge b;
    // The total comes first and the current item second, so (10, 3) reads as 3 of 10. The answer
    // turns to 0 once m_Kill is set.
    EXPECT_EQ(b.view.UpdateLoad(10, 3), 1);
    EXPECT_EQ(b.form->windowTitle(), QStringLiteral("Loading Model: (3 of 10)"));
    b.form->m_Kill = 1;
    EXPECT_EQ(b.view.UpdateLoad(10, 4), 0);
}

TEST(RaytraceView, AutoSaveWritesEverySecondPassInTheDocumentsFormat) {
    Bridge b;
    CKyDoc& doc = *b.host.doc;
    const QString path = QString::fromStdString(zem::test::testRoot().string()) + QStringLiteral("/tmp/auto.png");
    doc.m_bAutoSave = 1;
    // With an interval of 2, the end of pass 1 writes nothing and the end of pass 2 writes the
    // file.
    doc.m_AutoSaveInterval = 2;
    doc.m_AutoSaveFormat = CKyDoc::kSaveJpeg;
    ASSERT_TRUE(doc.SetAutoSavePath(path.toStdU16String()));
    // Gives the view a small image size, since no render has run that would have set one.
    b.view.SetResolution(8, 6);
    b.notify(6, 1);
    EXPECT_FALSE(QFile::exists(path));
    b.notify(6, 2);
    ASSERT_TRUE(QFile::exists(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(3);
    EXPECT_EQ(head, QByteArray("\xFF\xD8\xFF", 3));  // a JPEG whatever the extension
}

namespace {

// A grey sphere under the sky, 40 x 30 pixels, two render threads.
void skySphere(Bridge& b) {
    CKyDoc& doc = *b.host.doc;
    CKyMaterial m;
    const float grey[3] = {0.6f, 0.6f, 0.6f};
    m.SetColor(grey);
    doc.NewMaterial(m);
    CKyMesh* mesh = doc.NewMesh();
    mesh->Begin(CKyMesh::kTriangles, 0, 0, 0, 0);
    mesh->SetMaterial(0, CKyMesh::kFromNow);
    mesh->AddSphere(0.0f, 0.0f, 0.0f, 1.0f);
    mesh->End();
    doc.Prep();
    doc.SetSunOn(0);
    doc.SetSkyOn(1);
    doc.SetMaxThreads(2);
    const float eye[3] = {0.0f, -2.6f, 0.0f}, dir[3] = {0.0f, 1.0f, 0.0f}, up[3] = {0.0f, 0.0f, 1.0f};
    b.view.SetPerspectiveCamera(eye, dir, up, 0.9f);
    b.view.SetResolution(40, 30);
}

void renderPasses(Bridge& b, int passes) {
    b.view.m_StopAtPass = passes;
    EXPECT_EQ(b.view.StartRaytracing(), 1);
    for (int i = 0; i < 3000 && b.view.IsRaytracing(); ++i) QThread::msleep(10);
}

// Sum of the green differences of horizontal neighbours of the written colours.
double roughness(const CKyView& view) {
    double r = 0.0;
    float a[4], c[4];
    for (int y = 0; y < 30; ++y)
        for (int x = 1; x < 40; ++x) {
            view.PixelColor(x - 1, y, a, 0);
            view.PixelColor(x, y, c, 0);
            r += std::abs(a[1] - c[1]);
        }
    return r;
}

}  // namespace

// The context menu's "Show Denoised Image": the view shows and writes the denoised image, with
// far less pixel-to-pixel noise; turned off, the rendered image is back as it was.
TEST(RaytraceView, ShowDenoisedImageOptionOfTheContextMenu) {
    Bridge b;
    skySphere(b);
    renderPasses(b, 2);
    QAction* option = b.form->findChild<QAction*>(QStringLiteral("showDenoised"));
    ASSERT_NE(option, nullptr);
    ASSERT_TRUE(option->isCheckable());
    const double raw = roughness(b.view);
    b.view.SetMagnification(8.0f);
    b.form->resize(420, 360);
    b.form->show();
    zem::test::saveScreenshotAfter(b.form, QStringLiteral("render-window-rendered"), 300);
    option->trigger();
    EXPECT_EQ(b.view.Denoise(), 1);
    EXPECT_LT(roughness(b.view), 0.7 * raw);
    // The display choices show the same: the denoised image is one of them.
    EXPECT_EQ(b.form->DisplayOption->currentData().toInt(), RaytraceForm::kDisplayDenoised);
    zem::test::saveScreenshotAfter(b.form, QStringLiteral("render-window-denoised"), 300);
    option->trigger();
    EXPECT_EQ(b.view.Denoise(), 0);
    EXPECT_DOUBLE_EQ(roughness(b.view), raw);
    EXPECT_EQ(b.form->DisplayOption->currentData().toInt(), CKyView::kDisplayImage);

    // Chosen from the display choices, the denoised image is shown and written; another choice
    // (the alpha channel) puts the rendered image back under it.
    const int row = b.form->DisplayOption->findData(RaytraceForm::kDisplayDenoised);
    ASSERT_GE(row, 0);
    emit b.form->DisplayOption->activated(row);
    EXPECT_EQ(b.view.Denoise(), 1);
    EXPECT_EQ(b.view.DisplayMode(), CKyView::kDisplayImage);
    EXPECT_LT(roughness(b.view), 0.7 * raw);
    emit b.form->contextMenuStrip1->aboutToShow();
    EXPECT_TRUE(option->isChecked());
    emit b.form->DisplayOption->activated(b.form->DisplayOption->findData(CKyView::kDisplayAlpha));
    EXPECT_EQ(b.view.Denoise(), 0);
    EXPECT_EQ(b.view.DisplayMode(), CKyView::kDisplayAlpha);
    EXPECT_DOUBLE_EQ(roughness(b.view), raw);
    emit b.form->contextMenuStrip1->aboutToShow();
    EXPECT_FALSE(option->isChecked());
}

// With the denoised image shown, the histogram counts it and the false colours paint it: at two
// passes many of the sphere's pixels are still black, the denoised image has hardly any, and its
// false colours change far less from pixel to pixel. The rendered image's figures come back
// unchanged with its own display.
TEST(RaytraceView, HistogramAndFalseColoursFollowTheDenoisedImageWhenItIsShown) {
    Bridge b;
    skySphere(b);
    renderPasses(b, 2);
    b.form->resize(420, 360);
    b.form->show();
    const auto choose = [&](int choice) {
        const int row = b.form->DisplayOption->findData(choice);
        ASSERT_GE(row, 0) << choice;
        emit b.form->DisplayOption->activated(row);
    };
    // Colour steps between horizontal neighbours of the display's image area (40 x 30).
    const auto displayRoughness = [&] {
        const QImage shown = b.form->rtDisplay->grab().toImage();
        double r = 0.0;
        for (int y = 0; y < 30; ++y)
            for (int x = 1; x < 40; ++x) {
                const QRgb a = shown.pixel(x - 1, y), c = shown.pixel(x, y);
                r += std::abs(qRed(a) - qRed(c)) + std::abs(qGreen(a) - qGreen(c)) + std::abs(qBlue(a) - qBlue(c));
            }
        return r;
    };
    choose(CKyView::kDisplayFalseColour);
    const kycore::LuminanceHistogram raw = b.form->Histogram->histogram();
    const double rawRoughness = displayRoughness();
    ASSERT_GT(raw.below, 40u) << "too few black pixels to tell";
    zem::test::saveScreenshotAfter(b.form, QStringLiteral("render-window-false-colour"), 300);

    choose(RaytraceForm::kDisplayDenoisedFalseColour);
    EXPECT_EQ(b.view.Denoise(), 1);
    EXPECT_EQ(b.view.DisplayMode(), CKyView::kDisplayFalseColour);
    EXPECT_FALSE(b.form->Legend->isHidden());
    const kycore::LuminanceHistogram denoised = b.form->Histogram->histogram();
    EXPECT_EQ(denoised.pixels, raw.pixels);
    EXPECT_LT(denoised.below, raw.below / 4);
    EXPECT_LT(displayRoughness(), 0.7 * rawRoughness);
    zem::test::saveScreenshotAfter(b.form, QStringLiteral("render-window-denoised-false-colour"), 300);

    // The denoised image itself keeps the denoised histogram.
    choose(RaytraceForm::kDisplayDenoised);
    EXPECT_EQ(b.view.DisplayMode(), CKyView::kDisplayImage);
    EXPECT_TRUE(b.form->Legend->isHidden());
    EXPECT_EQ(b.form->Histogram->histogram().below, denoised.below);
    zem::test::saveScreenshotAfter(b.form, QStringLiteral("render-window-denoised-histogram"), 300);

    // The context menu's option keeps the false colours and switches what they show.
    choose(CKyView::kDisplayFalseColour);
    EXPECT_EQ(b.view.Denoise(), 0);
    EXPECT_EQ(b.form->Histogram->histogram().counts, raw.counts);
    EXPECT_EQ(b.form->Histogram->histogram().below, raw.below);
    QAction* option = b.form->findChild<QAction*>(QStringLiteral("showDenoised"));
    ASSERT_NE(option, nullptr);
    option->trigger();
    EXPECT_EQ(b.form->DisplayOption->currentData().toInt(), RaytraceForm::kDisplayDenoisedFalseColour);
    EXPECT_EQ(b.form->Histogram->histogram().below, denoised.below);
    option->trigger();
    EXPECT_EQ(b.form->DisplayOption->currentData().toInt(), CKyView::kDisplayFalseColour);
    EXPECT_EQ(b.form->Histogram->histogram().counts, raw.counts);
}

// A real render of a grey sphere under the sky, saved automatically at pass 2 of 3: with the
// document's "Denoise final image" the saved picture loses most of its pixel-to-pixel noise; the
// window's own display stays the rendered image. (At two passes half the sphere's pixels are
// black and the rest clip in 8 bits, so the pictures' mean grey cannot be compared.)
TEST(RaytraceView, AutoSaveWritesTheDenoisedImageWhenTheDocumentAsks) {
    auto save = [](bool denoise, bool& displayDenoised) {
        Bridge b;
        CKyDoc& doc = *b.host.doc;
        skySphere(b);
        const QString path = QString::fromStdString(zem::test::testRoot().string()) +
                             (denoise ? QStringLiteral("/tmp/denoised.png") : QStringLiteral("/tmp/raw.png"));
        doc.m_bAutoSave = 1;
        doc.m_AutoSaveInterval = 2;
        doc.m_AutoSaveFormat = CKyDoc::kSavePng;
        EXPECT_TRUE(doc.SetAutoSavePath(path.toStdU16String()));
        doc.SetDenoiseFinal(denoise ? 1 : 0);
        renderPasses(b, 3);
        displayDenoised = b.view.Denoise() != 0;
        return QImage(path);
    };
    bool shownRaw = true, shownDenoised = true;
    const QImage raw = save(false, shownRaw), denoised = save(true, shownDenoised);
    ASSERT_EQ(raw.size(), QSize(40, 30));
    ASSERT_EQ(denoised.size(), raw.size());
    EXPECT_FALSE(shownDenoised);
    const double rawMean = zem::test::meanGray(raw), rawRough = zem::test::grayRoughness(raw);
    const double denoisedMean = zem::test::meanGray(denoised), denoisedRough = zem::test::grayRoughness(denoised);
    EXPECT_GT(rawMean, 5.0) << "too dark to tell";
    EXPECT_GT(denoisedMean, 5.0);
    EXPECT_LT(denoisedRough, 0.7 * rawRough);
}
