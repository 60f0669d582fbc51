// The change notifier that the slide-show dialog shares with its three panels: after every
// change they write, Changed clears the selection of the dialog's saved-show drop-down, so it no
// longer claims that the edited show equals a stored one. UI thread only; does not own the form.
#pragma once

class SlideShowForm;

class CSlideFormUpdater {
public:
    explicit CSlideFormUpdater(SlideShowForm* pForm = nullptr) : m_pForm(pForm) {}
    void Changed();

    SlideShowForm* m_pForm = nullptr;
};
