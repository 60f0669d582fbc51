// The transfer box between the editor's thread and the render thread, driven through the view's
// notification as the renderer calls it at a pass end.
#include "materials/preview/CMaterialPreview.h"
#include "materials/preview/CMaterialPreviewView.h"

#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyRaytraceNotify.h"

#include <gtest/gtest.h>

namespace {

CKyMaterial Coloured(float r, float g, float b) {
    CKyMaterial material;
    const float rgb[3] = {r, g, b};
    material.SetColor(rgb);
    return material;
}

float RedOf(const CKyMaterial& material) {
    float rgb[3];
    material.Color(rgb);
    return rgb[0];
}

// Passes a hand-made notification straight to the view on the test's own thread, so no renderer is
// needed. The result is the view's answer: 1 lets the render go on, 0 ends it.
int Notify(CMaterialPreviewView& view, int type) {
    CKyRaytraceNotify notify;
    notify.m_Type = type;
    notify.m_Pass = 3;
    return view.Notify(&notify);
}

TEST(CTransferMaterial, StartsWithADefaultMaterialAndNoFlags) {
    CTransferMaterial box;
    ASSERT_NE(box.m_pMaterial, nullptr);
    ASSERT_NE(box.m_pLock, nullptr);
    EXPECT_EQ(box.m_pLock->m_Lock.load(), 0);
    EXPECT_EQ(box.m_bChanged, 0);
    EXPECT_EQ(box.m_bStop, 0);
}

// The original is blackened after the call, so red can only still be 0.9 if the preview holds its
// own copy. With no render running the box stays unflagged, and the lock must be back at 0.
TEST(CMaterialPreviewTransfer, SetMaterialStoresACopy) {
    CMaterialPreview preview;
    CKyMaterial material = Coloured(0.9f, 0.1f, 0.1f);
    preview.SetMaterial(material);
    material.SetColor(0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(RedOf(preview.Material(1)), 0.9f);
    EXPECT_FLOAT_EQ(RedOf(preview.Material(0)), 0.9f);
    EXPECT_EQ(preview.m_pView->m_pTransfer->m_bChanged, 0) << "not rendering: nothing to swap in";
    EXPECT_EQ(preview.m_pView->m_pTransfer->m_pLock->m_Lock.load(), 0);
}

TEST(CMaterialPreviewTransfer, APendingCopyIsSwappedInAtThePassEnd) {
    CMaterialPreview preview;
    preview.SetMaterial(Coloured(0.2f, 0.2f, 0.2f));
    preview.SetGeometry();
    // Slot 0 of the document is what gets rendered. It starts at red 0.2 and the pending copy has
    // 0.7, so the red channel alone tells whether the swap has happened.
    preview.m_pDoc->SetMaterial(0, preview.Material(1));
    CTransferMaterial& box = *preview.m_pView->m_pTransfer;
    box.m_bStop = 0;  // as Start leaves it
    *box.m_pMaterial = Coloured(0.7f, 0.0f, 0.0f);
    box.m_bChanged = 1;

    // The other notification types, failure included, must answer 1 and leave the pending copy in
    // the box.
    for (int type : {CKyRaytraceNotify::kBegin, CKyRaytraceNotify::kProgress, CKyRaytraceNotify::kFailure}) {
        EXPECT_EQ(Notify(*preview.m_pView, type), 1) << type;
        EXPECT_FLOAT_EQ(RedOf(*preview.m_pDoc->Material(0)), 0.2f) << "only a pass end swaps, type " << type;
    }
    // The render ends at this pass end and is started again on the editor's thread.
    EXPECT_EQ(Notify(*preview.m_pView, CKyRaytraceNotify::kPassEnd), 0);
    EXPECT_FLOAT_EQ(RedOf(*preview.m_pDoc->Material(0)), 0.7f);
    // The swap consumes the pending flag and raises the restart flag in its place. The lock must
    // be free again, or the editor's next SetMaterial could not get at the box.
    EXPECT_EQ(box.m_bChanged, 0);
    EXPECT_EQ(box.m_bRestart, 1);
    EXPECT_EQ(box.m_pLock->m_Lock.load(), 0);
    EXPECT_EQ(Notify(*preview.m_pView, CKyRaytraceNotify::kPassEnd), 1) << "nothing pending: go on";
}

TEST(CMaterialPreviewTransfer, TheRestartAfterASwapStartsFromTheLatestCopy) {
    CMaterialPreview preview;
    preview.SetMaterial(Coloured(0.2f, 0.2f, 0.2f));
    preview.SetGeometry();
    CTransferMaterial& box = *preview.m_pView->m_pTransfer;
    // Sets by hand the state a swap leaves behind: no stop asked for, restart due, no render
    // running.
    box.m_bStop = 0;
    box.m_bRestart = 1;
    preview.SetMaterial(Coloured(0.6f, 0.3f, 0.3f));  // arrives between the swap and the restart
    preview.RestartAfterSwap();
    EXPECT_EQ(preview.m_pView->IsRaytracing(), 1);
    // Red is 0.6 and not 0.2, so the restart reads the stored material at the moment it runs.
    EXPECT_FLOAT_EQ(RedOf(*preview.m_pDoc->Material(0)), 0.6f);
    EXPECT_EQ(box.m_bRestart, 0);
    preview.Stop();
    EXPECT_EQ(preview.m_pView->IsRaytracing(), 0);
}

// Covers both orders. A Stop before the restart clears the restart flag, and a stop flag already
// set makes RestartAfterSwap start nothing even though a restart is due.
TEST(CMaterialPreviewTransfer, AStopCancelsAPendingRestart) {
    CMaterialPreview preview;
    preview.SetGeometry();
    CTransferMaterial& box = *preview.m_pView->m_pTransfer;
    box.m_bRestart = 1;
    preview.Stop();
    EXPECT_EQ(box.m_bRestart, 0);
    box.m_bRestart = 1;
    box.m_bStop = 1;
    preview.RestartAfterSwap();
    EXPECT_EQ(preview.m_pView->IsRaytracing(), 0);
}

TEST(CMaterialPreviewTransfer, AStopRequestEndsTheRenderAtThePassEnd) {
    CMaterialPreview preview;
    CTransferMaterial& box = *preview.m_pView->m_pTransfer;
    box.m_bStop = 1;
    // With both flags set the stop wins: progress still answers 1, the pass end answers 0, and the
    // pending copy stays flagged.
    box.m_bChanged = 1;
    EXPECT_EQ(Notify(*preview.m_pView, CKyRaytraceNotify::kProgress), 1);
    EXPECT_EQ(Notify(*preview.m_pView, CKyRaytraceNotify::kPassEnd), 0);
    EXPECT_EQ(box.m_bChanged, 1) << "a stop swaps nothing in";
    EXPECT_EQ(box.m_pLock->m_Lock.load(), 0);
}

TEST(CMaterialPreviewTransfer, StartClearsTheStopRequestAndUsesTheStoredCopy) {
    CMaterialPreview preview;
    preview.SetMaterial(Coloured(0.4f, 0.5f, 0.6f));
    preview.SetGeometry();
    // A stop request left over from an earlier render would end the new one at its first pass end,
    // so Start has to clear it.
    preview.m_pView->m_pTransfer->m_bStop = 1;
    preview.Start();
    EXPECT_EQ(preview.m_pView->m_pTransfer->m_bStop, 0);
    EXPECT_FLOAT_EQ(RedOf(*preview.m_pDoc->Material(0)), 0.4f);
    preview.Stop();
    EXPECT_EQ(preview.m_pView->IsRaytracing(), 0);
}

}  // namespace
