// The "Render Settings" page of the control panel: what a render computes (materials, object
// colours, plants), how many passes it runs, automatic saving of the image, and below "More
// Settings" the resolution and depth of field (RenderTabForm). It edits the current document
// (GetDoc, fetched anew for each access) and keeps no copy of its values. UI thread only.
// Created and owned by the control panel, which sets m_pHost (never owned) before every Reset.
#pragma once

#include "shell/SettingBindings.h"

#include <QString>
#include <QWidget>

class CCPServices;
class CKyDoc;
class QCheckBox;
class QLabel;
class QPushButton;
class RenderTabForm;

namespace zem {
class NumberBox;
}

class tabRenderSettings : public QWidget {
    Q_OBJECT
public:
    explicit tabRenderSettings(QWidget* parent = nullptr);

    // Resets the embedded resolution control, then fills the page from the document.
    void Reset();

    // Longest automatic-save path the document holds, in UTF-16 characters.
    static constexpr int kMaxSavePathChars = 255;
    // What the clamp box shows until a document has a clamp of its own, in cd/m^2.
    static constexpr double kDefaultClamp = 10.0;

    CCPServices* m_pHost = nullptr;
    int m_bIgnore = 0;
    RenderTabForm* pRenderTabForm = nullptr;
    // Folder of the last chosen automatic-save file: where the next file dialog starts.
    QString autosavePath;

    QCheckBox* checkUseMaterials = nullptr;
    QCheckBox* checkUseObjectColors = nullptr;
    QCheckBox* checkUsePlants = nullptr;
    QLabel* labelPasses = nullptr;
    zem::NumberBox* Passes = nullptr;
    QCheckBox* Autosave = nullptr;
    zem::NumberBox* AutosavePasses = nullptr;
    QLabel* labelAutosavePasses = nullptr;
    QPushButton* Browse = nullptr;
    // Images written without the render window (automatic saves, production frames, farm
    // tasks) are denoised: CKyDoc::DenoiseFinal.
    QCheckBox* DenoiseFinal = nullptr;
    // The Path Tracer's and Hybrid's clamp of indirect light (CKyDoc::IndirectClamp): off, or
    // the largest value in cd/m^2 a sample's light after its first bounce may reach.
    QCheckBox* ClampIndirect = nullptr;
    zem::NumberBox* ClampValue = nullptr;
    QLabel* labelClampUnit = nullptr;
    QLabel* moreSettingsLabel = nullptr;
    QWidget* RenderTabPanel = nullptr;

    // Handlers, public so the page can be driven as a user would.
    void Autosave_CheckedChanged();
    void Browse_Click();
    void ClampIndirect_CheckedChanged();
    void ClampValue_ValueChanged();

    // The controls bound to the document; the automatic save and the clamp have handlers of
    // their own (a file choice, one value behind a switch and a box).
    const zem::SettingBindings<CKyDoc>& Bindings() const { return m_bindings; }

private:
    CKyDoc* doc() const;
    void refreshHost();
    // Asks for a save file and stores its path and format in the document. False when the user
    // cancelled or the path was refused (with a message); the document is then unchanged.
    bool AskForSaveFile(CKyDoc* pDoc);
    void ShowSavePath(CKyDoc* pDoc);
    void EnableAutosaveControls(bool on);

    zem::SettingBindings<CKyDoc> m_bindings{m_bIgnore, [this] { return doc(); }};
};
