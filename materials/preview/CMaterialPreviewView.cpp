/*
 * Decides at each pass end whether the render goes on, stops, or ends so that a new material can
 * start on an empty image.
 */
#include "materials/preview/CMaterialPreviewView.h"

#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyRaytraceNotify.h"

CMaterialPreviewView::CMaterialPreviewView(CKyDoc* pDoc)
    : CKyView(pDoc), m_pTransfer(std::make_unique<CTransferMaterial>()) {}

CMaterialPreviewView::~CMaterialPreviewView() = default;

int CMaterialPreviewView::Notify(CKyRaytraceNotify* pNotify) {
    if (!pNotify || pNotify->m_Type != CKyRaytraceNotify::kPassEnd) return 1;
    CTransferMaterial& box = *m_pTransfer;
    box.Lock();
    // Stop is tested before a change, so a copy that arrives together with a stop stays in the box
    // and asks for no restart.
    if (box.m_bStop) {
        box.Unlock();
        DisplayRaytracingInWindow(m_hWnd);
        return 0;
    }
    if (box.m_bChanged) {
        Doc()->SetMaterial(0, *box.m_pMaterial);
        box.m_bChanged = 0;
        box.m_bRestart = 1;
        box.Unlock();
        // The image is not drawn: the render ends here and starts again from an empty image.
        if (m_RequestRestart) m_RequestRestart();
        return 0;
    }
    box.Unlock();
    DisplayRaytracingInWindow(m_hWnd);
    return 1;
}
