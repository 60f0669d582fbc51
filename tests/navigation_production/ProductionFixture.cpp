/*
 * Builds a small lit scene and stands in for the host's renderer in the production tests.
 * ProductionScene fills the document, puts two views on it and hands pointers to its parts to the
 * code under test through target(). That code calls RenderingNav::Render, which notes the exposure
 * lock and the sun, asks the recording base class for the scripted answer and, if that is 2,
 * raytraces the image view until FrameView::Notify ends it. The scene owns everything target()
 * points to, so it must outlive the code that uses the target.
 */
#include "ProductionFixture.h"

#include <kyobjects/CKyLight.h>
#include <kyobjects/CKyMaterial.h>
#include <kyobjects/CKyMesh.h>
#include <kyobjects/CKyRaytraceNotify.h>
#include <kyobjects/CKySun.h>

#include <QDir>

#include <chrono>
#include <thread>

namespace zem::test {

// The mesh is closed with End before Prep makes the document ready to render. With sun and sky
// off, the added light is the only one, and the background stays empty for the alpha tests.
void fillSphereScene(CKyDoc& doc) {
    CKyMaterial material;
    const float grey[3] = {0.6f, 0.6f, 0.6f};
    material.SetColor(grey);
    doc.NewMaterial(material);
    CKyMesh* mesh = doc.NewMesh();
    mesh->Begin(CKyMesh::kTriangles, 0, 0, 0, 0);
    mesh->SetMaterial(0, CKyMesh::kFromNow);
    mesh->AddSphere(0.0f, 0.0f, 0.0f, 1.0f);
    mesh->End();
    doc.Prep();
    CKyLight light;
    const float position[3] = {2.0f, -3.0f, 3.0f};
    light.SetPosition(position);
    light.SetFlux(3000.0f);
    doc.AddLight(light);
    doc.SetSunOn(0);
    doc.SetSkyOn(0);
    doc.SetLuminairesOn(1);
    doc.SetMaxThreads(2);
}

void aimAtSphere(CKyView& view, int width, int height) {
    const float eye[3] = {0.0f, -5.0f, 0.0f}, direction[3] = {0.0f, 1.0f, 0.0f}, up[3] = {0.0f, 0.0f, 1.0f};
    view.SetPerspectiveCamera(eye, direction, up, 0.6f);
    view.SetResolution(width, height);
}

// Returning 0 stops the raytracing and 1 lets it go on. Only the end of a pass can stop it, so no
// pass is cut short.
int FrameView::Notify(CKyRaytraceNotify* pNotify) {
    return pNotify->m_Type == CKyRaytraceNotify::kPassEnd && pNotify->m_Pass >= passes.load() ? 0 : 1;
}

int RenderingNav::Render(HWND owner, int passes, int a, int b, int c) {
    Frame frame;
    if (m_pNavView) {
        frame.toneLocked = m_pNavView->ToneLocked();
        if (CKyDoc* doc = m_pNavView->Doc()) {
            const CKySun* sun = doc->Sun();
            frame.sunDate = sun->Date();
            frame.sunTime = sun->Time();
            frame.sunFlags = sun->Flags();
            frame.sunDaylight = sun->DaylightTime();
        }
    }
    // Stored before rendering and whatever the answer is, so the entries match the Render calls
    // one to one; without a WalkAbout view the entry stays all zero.
    frames.push_back(frame);
    const int result = RecordingNav::Render(owner, passes, a, b, c);
    auto* view = dynamic_cast<FrameView*>(imageView);
    if (result == 2 && view) {
        // Set before the start, because Notify compares against it while the raytracing runs. The
        // wait is limited to 30 seconds so that a render that does not stop cannot hang the tests.
        view->passes = passes;
        if (view->StartRaytracing()) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (view->IsRaytracing() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return result;
}

// Copies the names into strings, since the slide array belongs to the caller. A null array is
// recorded as an empty show.
int RenderingNav::SaveSlideShow(const ZChar* pName, const CSlideInfo* pSlides, int count) {
    std::vector<std::u16string> slides;
    for (int i = 0; pSlides && i < count; ++i) slides.emplace_back(pSlides[i].m_View);
    savedShows.push_back(std::move(slides));
    return RecordingNav::SaveSlideShow(pName, pSlides, count);
}

ProductionScene::ProductionScene() {
    fillSphereScene(*host.doc);
    navView = std::make_unique<CKyView>(host.doc.get());
    imageView = std::make_unique<FrameView>(host.doc.get());
    aimAtSphere(*navView, 16, 12);
    aimAtSphere(*imageView, 16, 12);
    nav.m_pNavView = navView.get();
    nav.imageView = imageView.get();
    window.setObjectName(QStringLiteral("NavForm"));
    window.resize(400, 300);
    display = new QWidget(&window);
    display->setObjectName(QStringLiteral("NavDisplay"));
    display->setGeometry(0, 0, 320, 240);
}

ProductionScene::~ProductionScene() {
    // Stops the raytracing while the FrameView is still whole, because it calls the Notify
    // override.
    if (imageView) imageView->StopRaytracing();
}

zem::ProductionTarget ProductionScene::target() {
    zem::ProductionTarget t;
    t.nav = &nav;
    t.host = &host;
    t.window = &window;
    t.display = display;
    t.aspect = [] { return 0.75f; };
    t.refresh = [this] { ++refreshes; };
    t.repaint = [this] { ++repaints; };
    return t;
}

QString freshFolder(const QString& name) {
    QDir base(QDir::tempPath());
    base.mkpath(name);
    QDir folder(base.filePath(name));
    // Removes only files, so subfolders from an earlier run stay.
    for (const QString& file : folder.entryList(QDir::Files)) folder.remove(file);
    return folder.absolutePath();
}

QStringList frameFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

}  // namespace zem::test
