// The WalkAbout window's "Special FX" page: depth of field (strength, focal distance) and the
// near and far clipping planes of the rendered view, in drawing units. UI thread only; owned by
// its window, whose camera, host and flags it shares.
#pragma once

#include "host/CNavInfo.h"
#include "shell/SettingBindings.h"

#include <QWidget>

class CCPServices;
class CKyDoc;
class CKyView;
class NavForm;

namespace zem {
class NumberBox;
}  // namespace zem

class WalkAboutEffectsPage : public QWidget {
    Q_OBJECT
public:
    explicit WalkAboutEffectsPage(NavForm& form);

    // Fills the page from the WalkAbout view.
    void Fill();

    const zem::SettingBindings<CKyView>& Bindings() const { return m_bindings; }

private:

    NavForm& m_form;
    CNavInfo*& m_pInfo;
    CCPServices*& m_pHost;
    CKyDoc*& m_pDoc;
    int& m_Initialized;
    int& m_bIgnore;

    zem::NumberBox* DepthOfField = nullptr;
    zem::NumberBox* FocalDistance = nullptr;
    zem::NumberBox* nearClip = nullptr;
    zem::NumberBox* farClip = nullptr;

    zem::SettingBindings<CKyView> m_bindings{m_bIgnore, [this] { return m_pInfo ? m_pInfo->m_pNavView : nullptr; }};
};
