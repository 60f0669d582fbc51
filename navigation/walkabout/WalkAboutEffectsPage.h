// The WalkAbout window's "Special FX" page: depth of field (strength, focal distance) and the
// near and far clipping planes of the rendered view, in drawing units. UI thread only; owned by
// its window, whose camera, host and flags it shares.
#pragma once

#include <QWidget>

class CCPServices;
class CKyDoc;
class CKyView;
class CNavInfo;
class NavForm;

namespace zem {
class NumberBox;
}  // namespace zem

class WalkAboutEffectsPage : public QWidget {
    Q_OBJECT
public:
    explicit WalkAboutEffectsPage(NavForm& form);

    // Fills the page from the view.
    void Fill(const CKyView& view);

private:
    void DepthOfField_ValueChanged();
    void FocalDistance_ValueChanged();
    void clip_ValueChanged();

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
};
