// The "Object Properties" page of the control panel: render properties of the objects selected
// in the drawing and, for a single object, the ordered list of its decals. UI thread only.
// Created and owned by the control panel, which sets m_pHost (never owned) before every Reset.
// The tab owns its property record and its copies of the object's decals.
#pragma once

#include <QWidget>

#include <memory>
#include <vector>

class CCPServices;
class CKyDecal;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QTabWidget;
class QTreeWidget;
struct CObjPropInfo;

namespace zem {
class NumberBox;
}

class tabObjectProps : public QWidget {
    Q_OBJECT
public:
    explicit tabObjectProps(QWidget* parent = nullptr);
    ~tabObjectProps() override;

    // Re-reads the selection from the host and fills the page.
    void Reset();

    CCPServices* m_pHost = nullptr;
    int m_bIgnore = 0;
    CObjPropInfo* m_pInfo = nullptr;  // owned
    int m_nDecals = 0;
    // The tab's own copies of the object's decals, in the object's order (m_nDecals of them).
    std::vector<std::unique_ptr<CKyDecal>> m_ppDecalList;
    QString decalPath;  // folder of the last chosen decal picture

    QLabel* Status = nullptr;
    QLabel* labelDecal = nullptr;
    QTreeWidget* listDecal = nullptr;
    QMenu* decalMenu = nullptr;
    QAction* newDecal = nullptr;
    QAction* planarDecal = nullptr;
    QAction* cylindricalDecal = nullptr;
    QAction* decalProperties = nullptr;
    QAction* editDecalPosition = nullptr;
    QAction* moveDecalUp = nullptr;
    QAction* moveDecalDown = nullptr;
    QAction* removeDecal = nullptr;
    QTabWidget* tabControl1 = nullptr;
    zem::NumberBox* Tesselation = nullptr;
    QCheckBox* Gather = nullptr;
    QCheckBox* monteCarlo = nullptr;
    QCheckBox* ReverseNormals = nullptr;
    QCheckBox* Faceted = nullptr;
    QCheckBox* Alpha = nullptr;
    QCheckBox* Caustics = nullptr;
    QCheckBox* checkThin = nullptr;
    QCheckBox* DaylightPortal = nullptr;
    QCheckBox* NoTransparentAlpha = nullptr;
    QCheckBox* luminaireNoLighting = nullptr;
    QCheckBox* luminaireGlow = nullptr;
    QCheckBox* luminaireNoShadows = nullptr;

    // Menu handlers, also reached by tests.
    void planarDecal_Click();
    void cylindricalDecal_Click();
    void decalProperties_Click();
    void editDecalPosition_Click();
    void moveDecalUp_Click();
    void moveDecalDown_Click();
    void removeDecal_Click();

private:
    struct FlagBox {
        QCheckBox* box;
        std::int32_t CObjPropInfo::*field;
    };

    void buildControls();
    std::vector<FlagBox> flagBoxes() const;
    void FillProperties();
    void Flag_CheckedChanged(QCheckBox* box, std::int32_t CObjPropInfo::*field);
    void Tesselation_ValueChanged();
    void setTesselationColor(bool differs);
    void SendProperties();

    void FetchDecals();
    void FillDecalList(int select);
    void EnableDecalMenu();
    int selectedDecal() const;
    void NewDecal(int projection);
    void SendDecals();
    void MoveDecal(int from, int to);
};
