/*
 * Runs the animation dialog in a loop and carries out the request left in the navigation record
 * after each accepted closing. The dialog, this class and AnimationRun communicate through that
 * record, and the working animation stored under kLast carries the settings from one showing to
 * the next.
 */
#include "AnimationCommand.h"

#include "Animation.h"
#include "AnimationRun.h"

#include "host/CCPServices.h"
#include "host/CNavInfo.h"
#include "shell/Dialogs.h"
#include "shell/StringCatalog.h"

#include <QWidget>

#include <utility>

namespace {

// Must equal the name that Animation::showEvent loads.
const ZChar kLast[] = u"_LAST_";

}  // namespace

AnimationCommand::AnimationCommand(zem::ProductionTarget target, QObject* parent)
    : QObject(parent), m_target(std::move(target))
{
    setObjectName(QStringLiteral("AnimationCommand"));
}

void AnimationCommand::SetTarget(zem::ProductionTarget target) { m_target = std::move(target); }

void AnimationCommand::Run()
{
    if (!zem::productionMayStart(m_target, 182, 181))
        return;
    CNavInfo* nav = m_target.nav;
    if (!nav)
        return;
    if (!pAnimation)
        pAnimation = new Animation(nullptr, nullptr, m_target.window);
    // Set on every run because the dialog is kept while SetTarget may have replaced the record or
    // the host.
    pAnimation->m_pInfo = nav;
    pAnimation->m_pHost = m_target.host;
    for (;;) {
        const int result = pAnimation->exec();
        if (result == QDialog::Rejected)
            return;
        if (result != QDialog::Accepted)
            continue;
        const int request = nav->m_AnimRequest;
        if (request == Animation::kRequestNone)
            return;
        carryOut(request);
        // Cleared after the work so that a finished request does not remain in the record.
        nav->m_AnimRequest = Animation::kRequestNone;
    }
}

void AnimationCommand::carryOut(int request)
{
    CNavInfo* nav = m_target.nav;
    switch (request) {
    case Animation::kRequestCameraPath:
        nav->PickPath(nav->m_CameraPath);
        nav->m_CameraPath[zem::kNameChars - 1] = 0;
        // The next showing reloads this animation; without the save it would overwrite the path
        // just picked.
        nav->SaveAnimation(kLast);
        break;
    case Animation::kRequestTargetPath:
        nav->PickPath(nav->m_TargetPath);
        nav->m_TargetPath[zem::kNameChars - 1] = 0;
        nav->SaveAnimation(kLast);
        break;
    case Animation::kRequestPreview:
        zem::AnimationRun(m_target).preview();
        break;
    case Animation::kRequestRender: {
        zem::AnimationRun run(m_target);
        const bool complete = run.render();
        run.summarize(complete);
        break;
    }
    case Animation::kRequestFarm:
        if (farm)
            farm();
        break;
    default:
        break;
    }
}
