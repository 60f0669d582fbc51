/*
 * Saves the current view under a working name, then for each task loads its view, applies aspect,
 * display size, size override and lighting, renders, and writes the image. The order matters:
 * these settings go on after the view load and before the render. A task's outcome tells the loop
 * whether to go on and who puts the working view back: the task itself when stopped, the loop when
 * writing failed. Only written images count towards the closing summary.
 */
#include "BatchRun.h"

#include "LightingStash.h"

#include "host/CNavInfo.h"
#include "navigation/production/FrameOutput.h"
#include "shell/Dialogs.h"
#include "shell/StringCatalog.h"

#include <kyobjects/CKyView.h>

#include <QDir>
#include <QWidget>

#include <utility>

namespace zem {

namespace {

const ZChar kWorkingView[] = u"__LAST__";

QString text(const ZChar* buffer, int size)
{
    // The size bound keeps the scan inside a buffer that is full and has no terminating zero.
    int n = 0;
    while (n < size && buffer[n])
        ++n;
    return QString::fromUtf16(buffer, n);
}

}  // namespace

BatchRun::BatchRun(ProductionTarget target) : m_run(std::move(target)) {}

void BatchRun::summarize(bool complete) const
{
    m_run.summarize(complete, QString(), m_imagesWritten);
}

bool BatchRun::run(const CTaskInfo* tasks, int count)
{
    CNavInfo* nav = m_run.target().nav;
    if (!nav)
        return false;
    nav->SaveView(kWorkingView);
    m_run.beginProgress(localString(603), count);
    for (int i = 0; i < count; ++i) {
        m_run.showFrame(i + 1);
        const Outcome outcome = runTask(tasks[i]);
        if (outcome == Outcome::Stopped)
            return false;  // the task has already put the working view back
        if (outcome == Outcome::NotWritten) {
            nav->LoadView(kWorkingView, 0);
            return false;
        }
    }
    nav->LoadView(kWorkingView, 0);
    if (m_run.target().aspect)
        nav->SetAspect(m_run.target().aspect());
    return true;
}

BatchRun::Outcome BatchRun::runTask(const CTaskInfo& task)
{
    const ProductionTarget& t = m_run.target();
    CNavInfo* nav = t.nav;
    nav->LoadView(task.m_View, 0);
    if (t.aspect)
        nav->SetAspect(t.aspect());
    if (t.display) {
        nav->m_DisplaySize[0] = t.display->width();
        nav->m_DisplaySize[1] = t.display->height();
    }
    if (task.m_bOverride && nav->m_pNavView) {
        nav->m_pNavView->SetResolutionType(CKyView::kResolutionPixels);
        nav->m_pNavView->SetPixelRes(task.m_Width, task.m_Height);
    }
    LightingStash lighting(nav);
    const QString lightingFile = text(task.m_Lighting, zem::kPathChars);
    // The task's lighting is loaded only once the document's own is saved; if that save fails, the
    // task renders with the lighting already in place.
    if (!lightingFile.isEmpty() && lighting.save())
        nav->LoadLightingFile(task.m_Lighting);
    if (!m_run.renderFrame(task.m_Passes, ProductionRun::FrameKind::Still)) {
        nav->LoadView(kWorkingView, 0);
        return Outcome::Stopped;
    }
    CKyView* imageView = nav->GetImageView();
    const QString path = text(task.m_Output, zem::kPathChars);
    QString error = QStringLiteral("There is no rendered image.");
    // With no image view nothing is written, and the message set above is the one shown.
    const FrameOutput::Result result =
        imageView ? FrameOutput::writeOutput(*imageView, path, task.m_OutputType, &error) : FrameOutput::Result::Failed;
    if (result == FrameOutput::Result::Written) {
        FrameOutput::markWritten(m_run.navView(), imageView);
        ++m_imagesWritten;
        return Outcome::Done;
    }
    // Without an encoder for the type the task is skipped and the run goes on.
    if (result == FrameOutput::Result::NoEncoder)
        return Outcome::Done;
    // Put back before the warning, so the document already has its own lighting when the message
    // appears.
    lighting.restore();
    const QString message = localString(179) + u'\n' + QDir::toNativeSeparators(path) + u'\n' + error;
    dialogs().warning(t.window, localString(178), message);
    return Outcome::NotWritten;
}

}  // namespace zem
