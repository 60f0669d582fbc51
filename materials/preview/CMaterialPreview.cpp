/*
 * Sets up a scene of one object under an HDR sky and drives its render from the editor's thread.
 * An edit goes into the transfer box; a running render takes it at a pass end and finishes, and
 * the callback set in the constructor queues RestartAfterSwap, which waits for that end and calls
 * Start. Scene changes must go in the order stop, change, start; SetGeometry leaves the last step
 * to its caller.
 */
#include "materials/preview/CMaterialPreview.h"

#include "materials/preview/CMaterialPreviewView.h"

#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyMesh.h"

#include <QObject>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

constexpr int kPreviewSize = 192;
constexpr float kWorldAverageLuminance = 175.0f;

// Cube and slab corners (before scaling) and the twelve triangles they share.
constexpr float kCube[8][3] = {{-0.75f, -0.75f, -0.75f}, {0.75f, -0.75f, -0.75f}, {0.75f, 0.75f, -0.75f},
                               {-0.75f, 0.75f, -0.75f},  {-0.75f, -0.75f, 0.75f}, {0.75f, -0.75f, 0.75f},
                               {0.75f, 0.75f, 0.75f},    {-0.75f, 0.75f, 0.75f}};
// Off centre on purpose of the view: the middle lies at x = 1, y = -1, shifted towards the side
// where kEye stands.
constexpr float kSlab[8][3] = {{-1.25f, -3.25f, 0.0f}, {3.25f, -3.25f, 0.0f}, {3.25f, 1.25f, 0.0f},
                               {-1.25f, 1.25f, 0.0f},  {-1.25f, -3.25f, 0.03f}, {3.25f, -3.25f, 0.03f},
                               {3.25f, 1.25f, 0.03f},  {-1.25f, 1.25f, 0.03f}};
// Indices rely on both tables listing the lower four corners first, then the upper four in the
// same order; the winding faces outwards.
constexpr int kTriangles[12 * 3] = {0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6,
                                    3, 0, 4, 3, 4, 7, 2, 1, 0, 3, 2, 0, 4, 5, 6, 4, 6, 7};
constexpr float kEye[3] = {4.107f, -2.8223f, 1.7979f};

}  // namespace

CMaterialPreview::CMaterialPreview() : m_pDoc(std::make_unique<CKyDoc>()) {
    CKyDoc& doc = *m_pDoc;
    doc.SetSunOn(0);
    doc.EnableFog(0);  // a material is judged in clear air
    doc.SetSkyOn(1);
    doc.SetSkyVisibilityOn(1);
    doc.SetSkyReflectedOn(1);
    doc.SetSkyStudioOn(0);
    doc.SetLuminairesOn(0);
    doc.SetIndirectLightingOn(0);
    doc.SetSkyType(CKyDoc::kSkyHdr);
    doc.SetHdrFilename(u"rnl_probe.hdr");
    doc.SetAmbientType(1);
    doc.SetMaxThreads(4);
    m_pView = std::make_unique<CMaterialPreviewView>(m_pDoc.get());
    m_pView->SetResolution(kPreviewSize, kPreviewSize);
    m_pView->SetWorldAvgLum(kWorldAverageLuminance);
    m_pRestartContext = std::make_unique<QObject>();
    QObject* context = m_pRestartContext.get();
    // Called on the render thread, so the restart must be queued: run directly, it would wait
    // there for its own thread to finish.
    m_pView->m_RequestRestart = [this, context] {
        QMetaObject::invokeMethod(context, [this] { RestartAfterSwap(); }, Qt::QueuedConnection);
    };
}

CMaterialPreview::~CMaterialPreview() {
    Stop();
    // After Stop no further restart can be queued; this discards pending ones, whose lambdas still
    // hold this.
    m_pRestartContext.reset();
    m_pView.reset();
    m_pDoc.reset();
}

void CMaterialPreview::SetHwnd(HWND window) { m_pView->m_hWnd = window; }

void CMaterialPreview::SetMaterial(const CKyMaterial& material) {
    // The copy is made before the lock and the old one destroyed after it, so the render thread
    // never waits for an allocation.
    auto copy = std::make_unique<CKyMaterial>(material);
    CTransferMaterial& box = *m_pView->m_pTransfer;
    box.Lock();
    copy.swap(box.m_pMaterial);
    // An idle view needs no flag, because Start copies the box's material into the document
    // itself.
    if (m_pView->IsRaytracing()) box.m_bChanged = 1;
    box.Unlock();
}

CKyMaterial CMaterialPreview::Material(int bLock) const {
    CTransferMaterial& box = *m_pView->m_pTransfer;
    if (!bLock) return *box.m_pMaterial;
    box.Lock();
    CKyMaterial copy(*box.m_pMaterial);
    box.Unlock();
    return copy;
}

int CMaterialPreview::Start() {
    CTransferMaterial& box = *m_pView->m_pTransfer;
    box.Lock();
    // Stop leaves m_bStop at 1; uncleared, it would end the new render at its first pass end.
    box.m_bStop = 0;
    box.m_bRestart = 0;
    m_pDoc->SetMaterial(0, *box.m_pMaterial);
    box.Unlock();
    return m_pView->StartRaytracing();
}

void CMaterialPreview::Stop() {
    CTransferMaterial& box = *m_pView->m_pTransfer;
    box.Lock();
    box.m_bStop = 1;
    // Voids a restart already queued: RestartAfterSwap then finds the flag at 0 and returns.
    box.m_bRestart = 0;
    box.Unlock();
    // Waits with the lock released, since the render thread needs it to read the stop request.
    WaitWhileRendering();
}

void CMaterialPreview::WaitWhileRendering() {
    while (m_pView->IsRaytracing()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void CMaterialPreview::RestartAfterSwap() {
    CTransferMaterial& box = *m_pView->m_pTransfer;
    box.Lock();
    const bool restart = box.m_bRestart && !box.m_bStop;
    box.m_bRestart = 0;
    box.Unlock();
    if (!restart) return;
    // The render that swapped the copy in has answered its last notification; wait for its end.
    WaitWhileRendering();
    Start();
}

void CMaterialPreview::SetGeometry() {
    Stop();
    m_pDoc->RemoveAllGeometry();
    const CKyMaterial material = Material(1);
    // Must precede BuildObject, whose mesh refers to material 0, the entry that Start later
    // overwrites.
    m_pDoc->NewMaterial(material);
    const float scale = material.m_PreviewScale;
    BuildObject(material.m_PreviewGeometry, scale);
    m_pDoc->Prep();
    SetCamera(scale);
}

void CMaterialPreview::BuildObject(int geometry, float scale) {
    CKyMesh* mesh = m_pDoc->NewMesh();
    mesh->Begin(1, 0, 0, 0, 0);
    mesh->SetMaterial(0, 0);
    if (geometry == CKyMaterial::kCube || geometry == CKyMaterial::kSlab) {
        const float(*corners)[3] = geometry == CKyMaterial::kCube ? kCube : kSlab;
        for (int i = 0; i < 8; ++i)
            mesh->AddVertex(corners[i][0] * scale, corners[i][1] * scale, corners[i][2] * scale, 0, 0, 0, 0);
        mesh->AddFaces(12, kTriangles);
    } else {
        // Any other geometry value also becomes a sphere, with the scale as its radius.
        mesh->AddSphere(0.0f, 0.0f, 0.0f, scale);
    }
    mesh->End();
}

void CMaterialPreview::SetCamera(float scale) {
    // The eye moves out with the object, about 5.3 times the scale from the origin, so the picture
    // looks equally large at any scale. The scale must not be 0, as length is a divisor.
    const float eye[3] = {kEye[0] * scale, kEye[1] * scale, kEye[2] * scale};
    const float length = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
    const float direction[3] = {-eye[0] / length, -eye[1] / length, -eye[2] / length};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    const float fieldOfView = 2.0f * std::atan(0.2617992f);
    m_pView->SetPerspectiveCamera(eye, direction, up, fieldOfView);
}

void CMaterialPreview::SetIndirectLightingOn(int on) {
    // Compares on/off states, not values: the document holds 2 for on, which would never equal a
    // caller's 1.
    if ((m_pDoc->GetIndirectLightingOn() != 0) == (on != 0)) return;
    Stop();
    m_pDoc->SetIndirectLightingOn(on ? 2 : 0);
    Start();
}

double CMaterialPreview::ScaleFactor(int previewGeometry) {
    // At scale 0.5 a sphere measures 1.0 across and a cube 0.75 along its edge.
    return previewGeometry == CKyMaterial::kCube || previewGeometry == CKyMaterial::kSlab ? 1.5 : 2.0;
}
