/*
 * Opens the render window for a view and links it to the progress calls of the renderer. A launch
 * puts the window into the modal or modeless holder and sets m_bModeless, by which window() later
 * finds it. UpdateLoad and Notify pass counters, repaint requests and stop flags to that window,
 * and return 0 where the work is to end. m_Result starts at 0 with a launch and takes the outcome
 * from Notify. At a pass end Notify may also have AutoSave write the image.
 */
#include "CRaytraceView.h"

#include "RTDisplay.h"
#include "RaytraceForm.h"
#include "RenderImageWriter.h"

#include "host/CCPServices.h"
#include "host/FormPtr.h"
#include "host/WindowWrapper.h"
#include "shell/StringCatalog.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyRaytraceNotify.h>

#include <QMetaObject>
#include <QTimer>

CRaytraceView::CRaytraceView(CKyDoc* pDoc) : CKyView(pDoc) {}

CRaytraceView::CRaytraceView(const CRaytraceView& other) : CKyView(other) { copySettings(other); }

CRaytraceView& CRaytraceView::operator=(const CRaytraceView& other) {
    if (this != &other) {
        CKyView::operator=(other);
        // The two window holders are left alone, so a window this view has open stays tied to it.
        copySettings(other);
    }
    return *this;
}

void CRaytraceView::copySettings(const CRaytraceView& other) {
    // Settings travel; render windows and results do not.
    m_StopAtPass = other.m_StopAtPass.load();
    m_bViewOnly = other.m_bViewOnly;
    m_bAllowContinue = other.m_bAllowContinue;
    m_ViewportWidth = other.m_ViewportWidth;
    m_ViewportHeight = other.m_ViewportHeight;
    m_LastWidth = other.m_LastWidth;
    m_LastHeight = other.m_LastHeight;
    m_pHost = other.m_pHost;
    m_hViewportWnd = other.m_hViewportWnd;
    // Read through load(), as m_StopAtPass is above, because one atomic cannot be assigned from
    // another.
    m_bHostFlag = other.m_bHostFlag.load();
}

CRaytraceView::~CRaytraceView() {
    // The render stops first: the renderer must not call Notify on a view being destroyed.
    if (IsRaytracing()) StopRaytracing();
    // Letting go of the windows never closes them; a window left open loses its view.
    for (CRaytraceFormPtr* holder : {m_pModelessForm, m_pModalForm}) {
        if (!holder) continue;
        if (auto* form = qobject_cast<RaytraceForm*>(holder->window())) {
            // The window may have been tied to another view since, and then it is left alone. The
            // timer stops before the links are cleared, and the display has its own pointer to the
            // view, so both must go.
            if (form->m_pView == this) {
                form->timer1->stop();
                form->m_pView = nullptr;
                form->rtDisplay->m_pView = nullptr;
            }
        }
        delete holder;
    }
    m_pModelessForm = m_pModalForm = nullptr;
}

// Gives null when nothing was launched in the current mode or the holder has no render window;
// callers must test for it.
RaytraceForm* CRaytraceView::window() const {
    CRaytraceFormPtr* holder = m_bModeless ? m_pModelessForm : m_pModalForm;
    return holder ? qobject_cast<RaytraceForm*>(holder->window()) : nullptr;
}

// Blocks until the window closes, then returns what Notify left in m_Result: 2 after a stop at a
// pass end, -1 after notification 4, or 0 if neither set it. A window from an earlier launch is
// used again.
int CRaytraceView::LaunchRaytraceWindow() {
    if (!m_pModalForm) m_pModalForm = new CRaytraceFormPtr();
    auto* form = qobject_cast<RaytraceForm*>(m_pModalForm->window());
    // The window belongs to the one that asked for it: closing it gives that one back its turn
    // instead of bringing the host's main window to the front.
    QWidget* owner = m_hOwnerWnd ? zem::WindowWrapper(m_hOwnerWnd).widget()
                                 : (m_pHost ? zem::WindowWrapper(m_pHost->GetMainWindow()).widget() : nullptr);
    if (owner) owner = owner->window();
    if (!form) {
        form = new RaytraceForm(owner);
        m_pModalForm->reset(form);
    } else if (form->parentWidget() != owner) {
        // The flags are passed along because setParent with a parent alone would turn the window
        // into an embedded child.
        form->setParent(owner, form->windowFlags());
    }
    form->m_pView = this;
    form->m_pHost = m_pHost;
    form->m_Modeless = 0;
    // The minimise box only for the modeless window (window flags change before showing).
    form->setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    // Set before exec, since window() needs the mode to find this form while the render runs.
    m_bModeless = 0;
    m_Result = 0;
    form->exec();
    return m_Result;
}

// Returns as soon as the window is shown, so the result does not tell how the render ended.
int CRaytraceView::LaunchRaytraceWindowModeless() {
    if (!m_pModelessForm) m_pModelessForm = new CRaytraceFormPtr();
    QWidget* owner = m_pHost ? zem::WindowWrapper(m_pHost->GetMainWindow()).widget() : nullptr;
    // The holder keeps only the newest window: an earlier one lets go of this view, which may
    // be gone before that window is.
    if (auto* previous = qobject_cast<RaytraceForm*>(m_pModelessForm->window()); previous && previous->m_pView == this) {
        if (previous->isVisible()) previous->close();
        previous->timer1->stop();
        previous->m_pView = nullptr;
        previous->rtDisplay->m_pView = nullptr;
    }
    auto* form = new RaytraceForm(owner);
    // Closing only hides the window; the form object stays for its holder.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    m_pModelessForm->reset(form);
    form->m_pView = this;
    form->m_pHost = m_pHost;
    form->m_Modeless = 1;
    form->setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    m_bModeless = 1;
    m_Result = 0;
    if (m_pHost) m_pHost->SetRenderWindowMinimized(0);
    form->show();
    return m_Result;
}

int CRaytraceView::UpdateLoad(int m_Total, int m_Current) {
    RaytraceForm* form = window();
    if (form && form->m_Kill) return 0;
    if (form) {
        QString title = zem::localString(u"Loading Model: (%i of %i)", 235);
        // The placeholders are filled one after the other, so the second search finds what was the
        // second one: current 3 and total 12 give "(3 of 12)". A translation that lacks one is
        // shown without that number.
        const int first = title.indexOf(QStringLiteral("%i"));
        if (first >= 0) title.replace(first, 2, QString::number(m_Current));
        const int second = title.indexOf(QStringLiteral("%i"));
        if (second >= 0) title.replace(second, 2, QString::number(m_Total));
        form->showTitle(title);
    }
    return 1;
}

int CRaytraceView::Notify(CKyRaytraceNotify* pNotify) {
    if (!pNotify) return 1;
    RaytraceForm* form = window();
    switch (pNotify->m_Type) {
    case 1:
        if (form) form->m_LastDisplay = 0;
        return 1;
    case 4:
        m_Result = -1;
        if (form) form->m_Kill = 1;
        return 1;
    case 5:
        m_bPassComplete = 0;
        if (form) {
            form->m_Pass = pNotify->m_Pass;
            form->m_Scanline = pNotify->m_Scanline;
            form->m_Elapsed = static_cast<std::int32_t>(pNotify->m_Elapsed);
            // Within a pass a repaint is asked for once more than 6000 units have gone by since
            // m_LastDisplay: 7000 against 0 repaints, 10500 against 5000 does not.
            if (pNotify->m_Elapsed - static_cast<std::uint32_t>(form->m_LastDisplay.load()) > 6000u)
                form->rtDisplay->requestRepaint();
        }
        return 1;
    case 6: break;
    default: return 1;
    }
    // The end of a pass.
    m_bPassComplete = 1;
    if (form) {
        form->m_Pass = pNotify->m_Pass;
        form->m_Scanline = pNotify->m_Scanline;
        // Restarts the count that case 5 uses for its repaints.
        form->m_LastDisplay = static_cast<std::int32_t>(pNotify->m_Elapsed);
        form->m_Elapsed = static_cast<std::int32_t>(pNotify->m_Elapsed);
        form->rtDisplay->requestRepaint();
        // Queued, so the slots run later in the window's own thread and the renderer does not wait
        // for them.
        QMetaObject::invokeMethod(form, "HideStopMsg", Qt::QueuedConnection);
        QMetaObject::invokeMethod(form, "PassEnded", Qt::QueuedConnection);
    }
    // A limit of 0 means none. With 50, pass 49 goes on and pass 50 stops; the comparison also
    // catches a limit lowered below the current pass. A pending stop request is cleared too, so
    // that it cannot end a continued render.
    if (m_StopAtPass > 0 && pNotify->m_Pass >= m_StopAtPass) {
        m_Result = 2;
        if (form) form->m_Kill = 1;
        m_bStopAfterPass = 0;
        if (m_bAllowContinue && form) QMetaObject::invokeMethod(form, "EnableContinue", Qt::QueuedConnection);
        return 0;
    }
    // A request to stop works once. Unlike the pass limit, it offers Continue without asking
    // m_bAllowContinue.
    if (m_bStopAfterPass) {
        m_bStopAfterPass = 0;
        m_Result = 2;
        if (form) form->m_Kill = 1;
        m_bHostFlag = 0;
        if (form) QMetaObject::invokeMethod(form, "EnableContinue", Qt::QueuedConnection);
        return 0;
    }
    CKyDoc* doc = Doc();
    // Reached only if the render goes on, as both stops return earlier. An interval of 10 saves at
    // passes 10, 20 and 30; the test for above 0 also prevents a division by zero. A failed save
    // does not stop the render.
    if (doc && doc->m_bAutoSave && doc->m_AutoSaveInterval > 0 && pNotify->m_Pass % doc->m_AutoSaveInterval == 0)
        AutoSave();
    return 1;
}

int CRaytraceView::AutoSave() {
    CKyDoc* doc = Doc();
    if (!doc) return 0;
    const QString path = QString::fromStdU16String(std::u16string(doc->AutoSavePath()));
    if (path.isEmpty()) return 0;
    int number = doc->m_AutoSaveFormat;
    // A format number outside 1 to 9 falls back to 1.
    if (number < 1 || number > 9) number = 1;
    // Called at a pass end, while the image holds still: the denoised image of this pass.
    const bool denoised = doc->DenoiseFinal() != 0;
    // The denoised image must be up to date before the writer reads this view. The switch is
    // turned off again afterwards, whether or not the file was written.
    if (denoised) {
        SetDenoiseFiles(1);
        UpdateDenoisedImage();
    }
    const bool written = zem::writeRenderImage(*this, path, number, nullptr);
    if (denoised) SetDenoiseFiles(0);
    return written ? 1 : 0;
}
