// The small "Preview Scale" dialog of the material preview's context menu: one number, the size
// of the preview object in drawing units. Shown modally by _MEPreview; UI thread only.
#pragma once

#include <QDialog>

class QDoubleSpinBox;

class _MEPreviewScale : public QDialog {
    Q_OBJECT
public:
    explicit _MEPreviewScale(QWidget* parent = nullptr);

    // The value shown, held within the spin box's range 0.01 to 10,000,000.
    void SetScale(double scale);
    double Scale() const;

    QDoubleSpinBox* previewScale = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _MEPreviewScale_Load();
    void OK_Click();

    bool m_bLoaded = false;
};
