// Receives the native image writer's progress and shows it in a ProgressForm, which can cancel it.
// Called on the thread that writes (the UI thread for the render window's save command).
#pragma once

#include "host/WindowTokens.h"

#include <kyobjects/CKyNativeImageProgress.h>

class ProgressForm;

class CWriteNativeFileProgress final : public CKyNativeImageProgress {
public:
    explicit CWriteNativeFileProgress(ProgressForm* form);
    ~CWriteNativeFileProgress() override;
    int Update(int Action, float Complete) override;

private:
    zem::ScopedWindowToken m_token;
};
