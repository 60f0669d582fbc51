// The HDR sky panel: the HDR picture lighting the scene (shown on its button), its rotation,
// intensity, saturation and blur and the sky's lighting channel. It edits the document of
// m_pHost for its target m_Which (3, the sky) at once and raises BackgroundChanged after a user
// change of the picture, rotation, intensity, saturation or blur. UI thread only; owned by the
// page that shows it; m_pHost is never owned.
#pragma once

#include <QString>
#include <QWidget>

class CCPServices;
class CKyDoc;
class QCheckBox;
class QComboBox;
class QPushButton;

namespace KyAzDisplay {
class AzDisplay;
}  // namespace KyAzDisplay

namespace zem {
class NumberBox;
}  // namespace zem

class HdrSkyForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonWidth = 240;
    static constexpr int kButtonHeight = 120;

    explicit HdrSkyForm(QWidget* parent = nullptr);

    void Reset();
    // Refills the channel list, keeping the selected index capped at the last entry.
    void InitChannels();

    int m_Which = 3;
    CCPServices* m_pHost = nullptr;
    int m_bIgnore = 0;

    QPushButton* BrowseHdr = nullptr;
    QCheckBox* Mirror = nullptr;
    KyAzDisplay::AzDisplay* m_pAzDisplay = nullptr;
    zem::NumberBox* HdrRotation = nullptr;
    zem::NumberBox* SkyIntensity = nullptr;
    zem::NumberBox* Saturation = nullptr;
    zem::NumberBox* HdrBlur = nullptr;
    QComboBox* Channel = nullptr;

    void BrowseHdr_Click();
    void HdrRotation_ValueChanged();
    void SkyIntensity_ValueChanged();
    void Saturation_ValueChanged();
    void HdrBlur_ValueChanged();
    void Channel_SelectedIndexChanged();

signals:
    void BackgroundChanged(QObject* sender);

protected:
    void showEvent(QShowEvent* event) override;

private:
    CKyDoc* doc() const;
    void HdrSkyForm_Load();
    void GetHdrImage();

    QString m_BrowseText;
    QString m_BrowseTip;
    bool m_bLoaded = false;
};
