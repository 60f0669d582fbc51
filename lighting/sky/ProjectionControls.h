// The controls that place a background picture on a cylinder ("Top:", "Bottom:", "Width:") or a
// plane ("XScale:", "YScale:", "XOffset:", "YOffset:"), shared by the image and HDR background
// forms. Built into the form that owns them (the form owns every widget); they edit the
// document of the form's host for the form's target at once and raise no notification.
// Offsets are shown with their sign reversed. UI thread only.
#pragma once

#include <QObject>

#include <functional>

class CKyDoc;
class QGridLayout;
class QLabel;
class QWidget;

namespace zem {

class NumberBox;

class ProjectionControls : public QObject {
    Q_OBJECT
public:
    // Projections of the background picture.
    enum Projection { Planar = 0, Cylindrical = 1, Spherical = 2 };

    // Adds the controls to `grid` of `form` from `row` on; `doc` gives the document (or null),
    // `ignore` is the form's m_bIgnore and `target` its m_Which.
    ProjectionControls(QWidget* form, QGridLayout* grid, int row, std::function<CKyDoc*()> doc, int& ignore,
                       int& target);

    // Fills the values from the document (the caller suppresses its handlers).
    void Fill(const CKyDoc& doc);
    // Shows the cylinder controls for cylindrical, the planar ones for planar.
    void SetVisibility(int projection);

    NumberBox* Top = nullptr;
    NumberBox* Bottom = nullptr;
    NumberBox* Width = nullptr;
    NumberBox* XScale = nullptr;
    NumberBox* YScale = nullptr;
    NumberBox* XOffset = nullptr;
    NumberBox* YOffset = nullptr;

    // The next free row of the grid.
    int NextRow() const { return m_nextRow; }

private:
    void Top_ValueChanged();
    void Bottom_ValueChanged();
    void Width_ValueChanged();
    void XScale_ValueChanged();
    void YScale_ValueChanged();
    void XOffset_ValueChanged();
    void YOffset_ValueChanged();
    CKyDoc* writable() const;

    std::function<CKyDoc*()> m_doc;
    int& m_bIgnore;
    int& m_Which;
    QLabel* m_labels[7] = {};
    int m_nextRow = 0;
};

}  // namespace zem
