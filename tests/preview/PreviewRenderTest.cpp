// The preview rendering for real: images painted pass after pass, an edit swapped in at a pass
// end with accumulation started over, the indirect-lighting switch, Stop, the thumbnail.
#include "materials/preview/CMaterialPreview.h"
#include "materials/preview/CMaterialPreviewView.h"
#include "materials/preview/_MEPreview.h"

#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyMaterial.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the event loop until `done` holds; false after the timeout, which only a broken render
// reaches (it is generous for sanitizer builds, whose passes are a hundred times slower).
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 180000) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds succeeds without running
    // any events.
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        // Queued signals and paint events for this thread are delivered only here. The 5 ms cap
        // brings control back to the condition even while events keep arriving.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

CKyMaterial Plain(float r, float g, float b) {
    CKyMaterial material;
    material.SetColor(r, g, b);
    return material;
}

// The object sits in the middle of the view, so this pixel shows its colour and not the
// background. For a 192 pixel image it is (96, 96).
QRgb Centre(const QImage& image) { return image.pixel(image.width() / 2, image.height() / 2); }

class PreviewRender : public ::testing::Test {
protected:
    void SetUp() override {
        // A hidden widget gets no paint events, so ImagesPainted could not advance without this.
        // Every test in the fixture begins with a red material already rendering.
        m_preview.show();
        m_preview.Start(Plain(0.9f, 0.05f, 0.05f));
    }
    CMaterialPreviewView& View() { return *m_preview.m_pPreview->m_pView; }
    _MEPreview m_preview;
};

TEST_F(PreviewRender, PassesArePaintedOnTheControl) {
    ASSERT_TRUE(View().IsRaytracing());
    ASSERT_TRUE(WaitFor([&] { return m_preview.ImagesPainted() >= 2; }));
    const QImage image = m_preview.DisplayedImage();
    ASSERT_EQ(image.size(), QSize(192, 192));
    const QRgb centre = Centre(image);
    EXPECT_GT(qRed(centre), 2 * qBlue(centre)) << "a red sphere in the middle";
    m_preview.Stop();
    EXPECT_EQ(View().IsRaytracing(), 0) << "Stop returns once the view no longer renders";
    // The count is read before the queue is drained, so an image left over from before Stop and
    // still accepted would show up as a difference.
    const int received = m_preview.ImagesReceived();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_preview.ImagesReceived(), received);
}

TEST_F(PreviewRender, AnEditShowsFromAnEmptyBufferAtAPassEnd) {
    // Two red passes must be in the buffer first, or there would be nothing for the blue to blend
    // with and the test would prove little.
    ASSERT_TRUE(WaitFor([&] { return View().Pass() >= 2; }));
    m_preview.Change(Plain(0.05f, 0.05f, 0.9f), 0);
    const int atEdit = m_preview.ImagesReceived();
    // The edit is taken over at a pass end, so the first image after it may still belong to the
    // red pass that was under way. The second cannot.
    ASSERT_TRUE(WaitFor([&] { return m_preview.ImagesReceived() >= atEdit + 2; }));
    const QRgb centre = Centre(m_preview.DisplayedImage());
    // Accumulating on top of the red passes would leave a purple; a cleared buffer shows blue only.
    EXPECT_GT(qBlue(centre), 3 * qRed(centre)) << "red " << qRed(centre) << " blue " << qBlue(centre);
    EXPECT_EQ(View().m_pTransfer->m_bChanged, 0);
    float rgb[3];
    m_preview.m_pPreview->m_pDoc->Material(0)->Color(rgb);
    EXPECT_FLOAT_EQ(rgb[2], 0.9f) << "the render thread swapped the copy into the document";
}

TEST_F(PreviewRender, IndirectLightingRestartsOnlyOnAChange) {
    CMaterialPreview& preview = *m_preview.m_pPreview;
    preview.SetIndirectLightingOn(1);
    // Switching on with 1 stores 2 in the document, while switching off stores 0.
    EXPECT_EQ(preview.m_pDoc->GetIndirectLightingOn(), 2);
    ASSERT_TRUE(View().IsRaytracing());
    // Waiting for three passes makes a restart visible, since the pass number would fall back
    // below the one noted next.
    ASSERT_TRUE(WaitFor([&] { return View().Pass() >= 3; }));
    const int pass = View().Pass();
    preview.SetIndirectLightingOn(1);
    EXPECT_TRUE(View().IsRaytracing());
    EXPECT_GE(View().Pass(), pass) << "the second call neither stopped nor restarted the render";
    preview.SetIndirectLightingOn(0);
    EXPECT_EQ(preview.m_pDoc->GetIndirectLightingOn(), 0);
    EXPECT_TRUE(View().IsRaytracing());
}

TEST_F(PreviewRender, GeometryChangeRebuildsAndRestarts) {
    ASSERT_TRUE(WaitFor([&] { return m_preview.ImagesReceived() >= 1; }));
    CKyMaterial cube = Plain(0.9f, 0.05f, 0.05f);
    cube.m_PreviewGeometry = CKyMaterial::kCube;
    // The second argument is 1 here because the shape changes; the colour-only edit above passes
    // 0.
    m_preview.Change(cube, 1);
    EXPECT_TRUE(View().IsRaytracing());
    // A cube has six sides of two triangles each.
    EXPECT_EQ(m_preview.m_pPreview->m_pDoc->Mesh(0)->NumFaces(), 12);
    const int atChange = m_preview.ImagesReceived();
    EXPECT_TRUE(WaitFor([&] { return m_preview.ImagesReceived() > atChange; }));
}

TEST_F(PreviewRender, ThumbnailStopsTheRenderAndHoldsAJpeg) {
    ASSERT_TRUE(WaitFor([&] { return View().Pass() >= 2; }));
    m_preview.GetThumbnail();
    // GetThumbnail leaves the render stopped, so the second call below works on an idle view.
    EXPECT_EQ(View().IsRaytracing(), 0);
    ASSERT_GT(m_preview.m_ThumbnailLength, 0);
    // Naming the format makes decoding fail for anything but a JPEG. The image holds its own
    // decoded pixels, so replacing the buffer later does not touch it.
    const QImage thumbnail = QImage::fromData(m_preview.m_pThumbnail.get(), m_preview.m_ThumbnailLength, "JPEG");
    ASSERT_EQ(thumbnail.size(), QSize(192, 192));
    const QRgb centre = Centre(thumbnail);
    EXPECT_GT(qRed(centre), 2 * qBlue(centre));
    m_preview.GetThumbnail();
    EXPECT_GT(m_preview.m_ThumbnailLength, 0) << "a second call replaces the thumbnail";
}

TEST(PreviewLifetime, DestroyingARenderingPreviewStopsIt) {
    for (int i = 0; i < 3; ++i) {
        auto preview = std::make_unique<_MEPreview>();
        preview->show();
        preview->Start(Plain(0.5f, 0.5f, 0.5f));
        // Round 0 asks for no images and destroys the preview right after Start; rounds 1 and 2
        // let one and two images arrive first.
        WaitFor([&] { return preview->ImagesReceived() >= i; });
        // No Stop comes first, so the destructor alone must end the render. Anything wrongly left
        // in the queue would run in the next line, after the control is gone.
        preview.reset();
        QCoreApplication::processEvents();
    }
}

}  // namespace
