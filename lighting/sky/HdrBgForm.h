// The HDR background panel of a visible, reflected or refracted background: the HDR picture
// (shown on its button), its projection (spherical, or planar or cylindrical with their
// placement), rotation and blur. It edits the document of m_pHost for its target m_Which at once
// and raises BackgroundChanged after a user change of the picture or its rotation. The reflected
// background is always spherical. UI thread only; owned by the page that shows it; m_pHost is
// never owned.
#pragma once

#include <QString>
#include <QWidget>

class CCPServices;
class CKyDoc;
class QLabel;
class QPushButton;

namespace KyAzDisplay {
class AzDisplay;
}  // namespace KyAzDisplay

namespace zem {
class DropDownList;
class NumberBox;
class ProjectionControls;
}  // namespace zem

class HdrBgForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonWidth = 265;
    static constexpr int kButtonHeight = 120;

    explicit HdrBgForm(QWidget* parent = nullptr);

    void Reset();

    int m_Which = 0;
    CCPServices* m_pHost = nullptr;
    int m_bIgnore = 0;

    QPushButton* BrowseHdr = nullptr;
    zem::DropDownList* Projection = nullptr;
    KyAzDisplay::AzDisplay* m_pAzDisplay = nullptr;
    zem::NumberBox* HdrRotation = nullptr;
    QLabel* labelRotation = nullptr;
    zem::ProjectionControls* placement = nullptr;
    zem::NumberBox* HdrBlur = nullptr;

    void BrowseHdr_Click();
    void Projection_SelectedIndexChanged();
    void HdrRotation_ValueChanged();
    void HdrBlur_ValueChanged();

signals:
    void BackgroundChanged(QObject* sender);

protected:
    void showEvent(QShowEvent* event) override;

private:
    CKyDoc* doc() const;
    void HdrBgForm_Load();
    void GetHdrImage();
    void SetVisibility();

    QString m_BrowseText;
    QString m_BrowseTip;
    bool m_bLoaded = false;
};
