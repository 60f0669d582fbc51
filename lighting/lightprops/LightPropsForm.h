// "Light Properties": edits one light or several lights at once. The caller (the lighting tab)
// sets m_pHost, hands an array of light copies to Init, runs the dialog with exec() and writes
// the copies back to the host after OK; the dialog only edits the copies. With several lights
// every change applies to all of them, and values that differ between them are marked as mixed.
// UI thread only. The lights are owned by the caller and must outlive the dialog's run.
#pragma once

#include <QDialog>

class CCPServices;
class CKyDoc;
class CKyLight;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zem {
class ColorButton;
class NumberBox;
}  // namespace zem

class LightPropsForm : public QDialog {
    Q_OBJECT
public:
    // Bits of m_Varies: what the lights have in common and which values differ.
    enum Varies : int {
        kAnyLuminaire = 1 << 0,
        kAnyPlain = 1 << 1,
        kSpot = 1 << 2,
        kAnyPhotometric = 1 << 3,
        kBrightnessEditable = 1 << 4,
        kMixedFlux = 1 << 5,
        kMixedUnits = 1 << 6,
        kMixedOn = 1 << 7,
        kMixedVisible = 1 << 8,
        kMixedColor = 1 << 9,
        kMixedPattern = 1 << 10,
        kMixedBeam = 1 << 11,
        kMixedDiffuser = 1 << 12,
        kMixedStrength = 1 << 13,
        kMixedObjectColor = 1 << 14,
        kMixedFromFile = 1 << 15,
        kMixedChannel = 1 << 16,
    };

    explicit LightPropsForm(QWidget* parent = nullptr);

    // Fills the dialog from `count` (1 or more) consecutive lights starting at `lights`.
    void Init(CKyLight* lights, int count);

    CCPServices* m_pHost = nullptr;
    CKyLight* m_pLight = nullptr;
    int m_nLights = 0;
    int m_bIgnore = 0;
    int m_Varies = 0;
    int m_ChannelTextChanged = -1;  // the channel whose typed name waits to be stored, or -1

    QCheckBox* OnCheck = nullptr;
    QCheckBox* VisCheck = nullptr;
    QLineEdit* NameEdit = nullptr;
    QComboBox* Channel = nullptr;
    QComboBox* Distribution = nullptr;
    zem::NumberBox* BeamAngle = nullptr;
    QLabel* BeamAngleLabel = nullptr;
    zem::NumberBox* Diffuser = nullptr;
    QLabel* DiffuserLabel = nullptr;
    QPushButton* Browse = nullptr;
    QLabel* FileName = nullptr;
    QCheckBox* FromFileCheck = nullptr;
    zem::NumberBox* BrightnessEdit = nullptr;
    QComboBox* BrightnessUnits = nullptr;
    zem::NumberBox* Strength = nullptr;
    QLabel* StrengthLabel = nullptr;
    zem::ColorButton* Color = nullptr;
    QCheckBox* ObjectColor = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;

    // Whether a control shows its value as mixed (red text).
    static bool IsMarkedMixed(const QWidget* control);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    CKyDoc* Doc() const;
    CKyLight& Light(int i) const;

    void ComputeFacts();
    bool ComputeBrightnessEditable() const;
    void FillControls();
    void ShowMixed();
    void ShowBrightness();
    void ShowColor(const float rgb[3]);
    void ShowFileName(const QString& path);
    void FillChannels();
    void EnableControls();
    void ApplyBit(int CKyLight::*word, int bit, bool on);
    static void MarkMixed(QWidget* control, bool mixed);

    void BrightnessEdit_ValueChanged();
    void BrightnessUnits_SelectedIndexChanged();
    void OnCheck_CheckedChanged();
    void VisCheck_CheckedChanged();
    void FromFileCheck_CheckedChanged();
    void ObjectColor_CheckedChanged();
    void NameEdit_TextChanged();
    void Distribution_SelectedIndexChanged();
    void BeamAngle_ValueChanged();
    void Diffuser_ValueChanged();
    void Strength_ValueChanged();
    void Channel_SelectedIndexChanged();
    void Channel_TextChanged();
    void Channel_Leave();
    void Color_Click();
    void Browse_Click();

    bool m_bLoaded = false;
};
