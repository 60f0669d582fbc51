// The material preview's view: a view of the preview's private document that receives the
// renderer's notifications on the render thread. At each pass end it either swaps in a material
// copy that the editor left in its transfer box, or has the current image drawn into the preview's
// window; a stop request ends the render. The renderer keeps the scene it built at the start for
// the whole render and cannot empty its image between passes, so a swap ends the render at that
// pass end and asks the editor's thread (m_RequestRestart) to start it again: the next image is the
// first pass of the new material on an empty image.
// Created and destroyed by CMaterialPreview on the editor's thread; Notify runs on the render thread
// and touches only the transfer box (under its lock), the document's material 0 and the image.
#pragma once

#include "host/ZemTypes.h"
#include "materials/preview/CTransferMaterial.h"

#include "kyobjects/CKyView.h"

#include <functional>
#include <memory>

class CKyDoc;
struct CKyRaytraceNotify;

class ZEM_EXPORT CMaterialPreviewView : public CKyView {
public:
    explicit CMaterialPreviewView(CKyDoc* pDoc);
    ~CMaterialPreviewView() override;
    CMaterialPreviewView(const CMaterialPreviewView&) = delete;
    CMaterialPreviewView& operator=(const CMaterialPreviewView&) = delete;

    // Render thread. Handles pass ends only; nonzero = go on rendering.
    int Notify(CKyRaytraceNotify* pNotify) override;

    std::unique_ptr<CTransferMaterial> m_pTransfer;
    HWND m_hWnd = nullptr;  // the window the image is drawn into; set before rendering starts
    // Called on the render thread after a swap; queues the restart to the editor's thread. Set
    // before rendering starts.
    std::function<void()> m_RequestRestart;
};
