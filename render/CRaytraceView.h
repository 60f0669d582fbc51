// The render view the host renders a viewport through: a document-model view extended with the
// render window and the renderer's progress reporting. The host creates it, fills the camera and
// resolution, sets m_pHost, m_hViewportWnd and the viewport size, and launches a render window.
// Notify runs on the renderer's thread: it only writes 32-bit fields, requests repaints and queues
// the window's two actions; everything else happens on the UI thread.
#pragma once

#include "host/ZemTypes.h"

#include <kyobjects/CKyView.h>

#include <QString>

#include <atomic>
#include <cstdint>

class CCPServices;
class CKyDoc;
class CRaytraceFormPtr;
class RaytraceForm;

class ZEM_EXPORT CRaytraceView : public CKyView {
public:
    explicit CRaytraceView(CKyDoc* pDoc);
    CRaytraceView(const CRaytraceView& other);
    CRaytraceView& operator=(const CRaytraceView& other);
    ~CRaytraceView() override;

    int Notify(CKyRaytraceNotify* pNotify) override;

    virtual int LaunchRaytraceWindow();
    virtual int LaunchRaytraceWindowModeless();
    virtual int UpdateLoad(int m_Total, int m_Current);
    virtual int AutoSave();

    // Host settings and results (written from the renderer's thread are atomics of plain size).
    std::atomic<std::int32_t> m_StopAtPass{0};  // 0 until stopped; > 0 stop after that pass; -1 show the image
    std::atomic<std::int32_t> m_Result{0};      // 0 running, 1 closed, 2 stopped at a pass end, -1 failed
    std::int32_t m_bViewOnly = 0;
    std::atomic<std::int32_t> m_bStopAfterPass{0};
    std::int32_t m_bAllowContinue = 0;
    std::int32_t m_ViewportWidth = -1;
    std::int32_t m_ViewportHeight = -1;
    std::int32_t m_LastWidth = -1;
    std::int32_t m_LastHeight = -1;
    CRaytraceFormPtr* m_pModelessForm = nullptr;
    CRaytraceFormPtr* m_pModalForm = nullptr;
    CCPServices* m_pHost = nullptr;
    HWND m_hViewportWnd = nullptr;
    std::atomic<std::int32_t> m_bHostFlag{0};
    std::atomic<std::int32_t> m_bPassComplete{0};
    std::int32_t m_bModeless = 0;
    // A production frame's window: the run's progress in its title, and the window it belongs
    // to (the window that started the run; null: the host's main window). UI thread only.
    QString m_RunProgress;
    HWND m_hOwnerWnd = nullptr;

    // The render window in use (the modeless one when m_bModeless is set); null when none.
    RaytraceForm* window() const;

private:
    void copySettings(const CRaytraceView& other);
};

static_assert(sizeof(std::atomic<std::int32_t>) == sizeof(std::int32_t), "atomics keep the 32-bit layout");
