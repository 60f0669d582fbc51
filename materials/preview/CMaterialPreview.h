// The native core of the material preview: a private document with one object (sphere, cube or
// slab) in the preview material under a studio probe, and the view that renders it on the
// renderer's threads. The editor's thread hands material copies over through the view's transfer
// box; Stop returns only once the view no longer renders, so every scene change is made while
// the render thread is idle. Editor's (UI) thread only, which must run an event loop for the
// render to restart after an edit; owns the document and the view.
#pragma once

#include "host/ZemTypes.h"

#include "kyobjects/CKyMaterial.h"

#include <memory>

class CKyDoc;
class CMaterialPreviewView;
class QObject;

class ZEM_EXPORT CMaterialPreview {
public:
    // Builds the preview document (settings in a fixed order) and its 192 x 192 view.
    CMaterialPreview();
    // Stops the render, then destroys the view, then the document.
    ~CMaterialPreview();
    CMaterialPreview(const CMaterialPreview&) = delete;
    CMaterialPreview& operator=(const CMaterialPreview&) = delete;

    // The window the render is drawn into.
    void SetHwnd(HWND window);
    // Stores a copy for the render thread; while rendering it is swapped in at the pass end.
    void SetMaterial(const CKyMaterial& material);
    // The latest stored copy; taken under the box's lock when bLock is nonzero.
    CKyMaterial Material(int bLock) const;
    // Stops, then rebuilds the preview object and camera from the stored copy (not restarted).
    void SetGeometry();
    // Switches indirect lighting (on: 2, off: 0), restarting the render only on a change.
    void SetIndirectLightingOn(int on);
    // Puts the stored copy into the document and starts rendering; nonzero when it started.
    int Start();
    // Asks the render to end at its pass end and waits until the view no longer renders.
    void Stop();
    // Starts the render again after a pass end swapped a material in, unless a stop was asked
    // for meanwhile. Runs on the editor's thread, queued by the view.
    void RestartAfterSwap();

    // The size factor shown to the user for an object of the given geometry: 2 (the sphere's
    // diameter over its radius) for the sphere, 1.5 (the cube's edge) for the cube and slab.
    static double ScaleFactor(int previewGeometry);

    std::unique_ptr<CKyDoc> m_pDoc;
    std::unique_ptr<CMaterialPreviewView> m_pView;

private:
    void WaitWhileRendering();
    // Lives on the editor's thread; restarts queued to it are dropped when the preview goes.
    std::unique_ptr<QObject> m_pRestartContext;

    void BuildObject(int geometry, float scale);
    void SetCamera(float scale);
};
