// The box through which the editor's thread hands material copies and a stop request to the
// material preview's render thread. Every member is read and written only while m_pLock is held.
// Owned by CMaterialPreviewView; the box owns its lock and its material.
#pragma once

#include "host/ZemTypes.h"
#include "materials/preview/CKySpinlock.h"

#include "kyobjects/CKyMaterial.h"

#include <memory>

class ZEM_EXPORT CTransferMaterial {
public:
    // A free lock, a default material, both flags 0.
    CTransferMaterial();
    ~CTransferMaterial();
    CTransferMaterial(const CTransferMaterial&) = delete;
    CTransferMaterial& operator=(const CTransferMaterial&) = delete;

    // The spin parameters every user of the box passes.
    static constexpr int kTries = 100;
    static constexpr int kSleepMs = 1;
    void Lock() { m_pLock->Acquire(kTries, kSleepMs); }
    void Unlock() { m_pLock->Init(); }

    std::unique_ptr<CKyMaterial> m_pMaterial;  // the latest copy of the edited material
    std::unique_ptr<CKySpinlock> m_pLock;
    int m_bChanged = 0;  // a copy arrived while the view rendered and is not yet in the document
    int m_bStop = 0;     // the editor's thread asks the render to end
    int m_bRestart = 0;  // a copy was swapped in at a pass end; the editor's thread restarts the render
};
