/*
 * Relays the writer's progress to the dialog and returns 0 once it is cancelled or gone. The form
 * is held by a window token, so a destroyed dialog resolves to null.
 */
#include "CWriteNativeFileProgress.h"

#include "ProgressForm.h"

#include <QCoreApplication>
#include <QProgressBar>

CWriteNativeFileProgress::CWriteNativeFileProgress(ProgressForm* form) : m_token(form) {}

CWriteNativeFileProgress::~CWriteNativeFileProgress() = default;

int CWriteNativeFileProgress::Update(int Action, float Complete) {
    // Pending events run first, so a Cancel click counts in this very call; the form is looked up
    // afterwards because those events may close it.
    QCoreApplication::processEvents();
    auto* form = qobject_cast<ProgressForm*>(zem::WindowTokens::resolve(m_token.token()));
    if (Action == kFinished || Action == kFailed) {
        if (form) form->close();
        return 1;
    }
    if (!form || form->cancelled()) return 0;
    if (Action == kProgress) {
        // Rounds to a whole percent: 0.426 gives 43.
        form->progressBar1->setValue(static_cast<int>(Complete * 100.0f + 0.5f));
        form->progressBar1->repaint();
    }
    return 1;
}
