/*
 * Adds one checkable entry to the render window's context menu. The check mark is read from the
 * view each time the menu opens, and a click is turned into one of four display modes for
 * SetDisplayMode, which updates the rest of the window.
 */
#include "DenoiseDisplayOption.h"

#include "CRaytraceView.h"
#include "RTDisplay.h"
#include "RaytraceForm.h"

#include <QAction>
#include <QMenu>

namespace zem {

void addDenoiseDisplayOption(RaytraceForm& form)
{
    QAction* action = form.contextMenuStrip1->addAction(RaytraceForm::tr("Show Denoised Image"));
    action->setObjectName(QStringLiteral("showDenoised"));
    action->setCheckable(true);
    // setChecked does not emit triggered, so bringing the mark up to date here changes no display
    // mode.
    QObject::connect(form.contextMenuStrip1, &QMenu::aboutToShow, action,
                     [&form, action] { action->setChecked(form.m_pView && form.m_pView->Denoise() != 0); });
    // The false colours stay false colours, of the denoised image or of the rendered one.
    QObject::connect(action, &QAction::triggered, &form, [&form](bool checked) {
        const bool falseColour = form.m_pView && form.m_pView->DisplayMode() == CKyView::kDisplayFalseColour;
        form.SetDisplayMode(checked ? (falseColour ? RaytraceForm::kDisplayDenoisedFalseColour : RaytraceForm::kDisplayDenoised)
                                    : (falseColour ? CKyView::kDisplayFalseColour : CKyView::kDisplayImage));
    });
}

}  // namespace zem
