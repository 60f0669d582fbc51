// The shared frame of the six simple material editors: name, colour, live preview, OK, Cancel and
// "Advanced...". Each edit writes straight into the material and refreshes the preview; Cancel
// restores nothing. The derived editors add their own value controls. UI thread only.
#pragma once

#include <QDialog>

#include <vector>

class CKyMaterial;
class ColorControl;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class _MEPreview;

namespace zem {

class NumberBox;

class SimpleMaterialEditor : public QDialog {
    Q_OBJECT
public:
    // Dialog result of "Advanced...", reported by the entry points as 999.
    static constexpr int kIgnore = 5;

    // withColor: the editor edits the base colour with a colour control (the textured editors
    // have none: their colour comes from their pictures).
    SimpleMaterialEditor(const char* objectName, const QString& title, QWidget* parent = nullptr,
                         bool withColor = true);
    ~SimpleMaterialEditor() override;

    CKyMaterial* m_pMaterial = nullptr;
    float m_ToMeters = 1.0f;
    _MEPreview* m_pPreview = nullptr;
    ColorControl* colorControl = nullptr;
    int m_bIgnore = 0;

    QLabel* label1 = nullptr;  // "Name:"
    QLineEdit* nameEdit = nullptr;
    QGroupBox* colorGroup = nullptr;
    QWidget* colorControlHolder = nullptr;
    QWidget* PreviewPlaceHolder = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* Advanced = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

    // Step 4 of the first showing: the editor's own controls, filled while m_bIgnore is set.
    virtual void InitValues() {}

    // The area below the colour group where derived editors place their controls.
    QWidget* valueArea() const { return m_valueArea; }

    // A spin box with a track bar 0..100 beside it, wired as the glossy and metal editors need:
    // the box writes through `store`, then the slider shows the stored value x 100.
    struct ValuePair {
        NumberBox* box = nullptr;
        QSlider* slider = nullptr;
    };
    ValuePair addValuePair(const char* boxName, const char* sliderName, const QString& label, int row,
                           void (*store)(CKyMaterial*, float), float (*read)(const CKyMaterial*));
    NumberBox* addValueBox(const char* boxName, const QString& label, int row);
    void showPair(const ValuePair& pair, float value);

    // Tells the preview that the material's appearance changed.
    void materialChanged();

    // Resizes the window, keeping the preview at the top right and the buttons at the bottom.
    void setEditorSize(int width, int height);

private:
    void FirstShown();
    void createColorControl();
    void nameEdit_TextChanged(const QString& text);
    void colorControl_ColorChanged();
    void m_pPreview_PreviewGeometryChanged();
    void okButton_Click();
    void Advanced_Click();

    bool m_bShown = false;
    bool m_bWithColor = true;
    QWidget* m_valueArea = nullptr;

    // The OK and Cancel buttons' width: room for the longest translation ("Abbrechen").
    static constexpr int kButtonWidth = 76;
    // The value rows' caption column before translation.
    static constexpr int kCaptionWidth = 72;
    struct ValueRow {
        QLabel* caption;
        NumberBox* box;
        QSlider* slider;
    };
    std::vector<ValueRow> m_valueRows;
    void fitValueRows();
};

// nearest(x): x + 0.5 truncated toward zero.
int nearest(double value);

}  // namespace zem
