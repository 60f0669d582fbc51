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
    if (box.m_bStop) {
        box.Unlock();
        DisplayRaytracingInWindow(m_hWnd);
        return 0;
    }
    const bool changed = box.m_bChanged != 0;
    if (changed) {
        Doc()->SetMaterial(0, *box.m_pMaterial);
        ClearRaytracingBuffer();
        box.m_bChanged = 0;
    }
    box.Unlock();
    if (!changed) DisplayRaytracingInWindow(m_hWnd);
    return 1;
}
