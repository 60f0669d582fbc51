// The conversion window's receiver of the legacy material library converter's reports: moves the
// window's progress bar, keeps the window responsive and tells the converter to stop once the
// user has pressed "Cancel". UI thread only (the converter runs on it); owned by the window.
#pragma once

#include <kyobjects/CConvertMaterialLibNotify.h>

#include <QPointer>

class ConvertMaterialLib;

class CMyConvertLibNotify final : public CConvertMaterialLibNotify {
public:
    int Notify(int Action, int m_nCompleted, int m_nTotal) override;

    QPointer<ConvertMaterialLib> m_pForm;  // the window reference
    int m_bCancel = 0;
};
