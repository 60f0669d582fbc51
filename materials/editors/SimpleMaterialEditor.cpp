/*
 * Builds a fixed-size dialog that edits one material in place beside a live preview. The
 * constructor makes the widgets without needing a material; m_pMaterial and m_ToMeters have to be
 * set before the first showing, when captions are fitted and controls filled. From then on a
 * control's signal writes into the material and, except for the name, asks the preview to redraw.
 * m_bIgnore mutes the name, box and slider handlers while code sets those controls. Changes of the
 * preview's own settings flow the other way, back into the material.
 */
#include "SimpleMaterialEditor.h"

#include "lighting/KyColorPicker/ColorControl.h"
#include "materials/preview/_MEPreview.h"
#include "shell/NumberBox.h"
#include "shell/WinFormsLocalizer.h"

#include <kyobjects/CKyMaterial.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <algorithm>

namespace zem {

// The added half matters for floats just below a whole number: 0.29f * 100 is about 28.999999,
// which plain truncation would turn into 28 instead of 29.
int nearest(double value) { return static_cast<int>(value + 0.5); }

SimpleMaterialEditor::SimpleMaterialEditor(const char* objectName, const QString& title, QWidget* parent,
                                           bool withColor)
    : QDialog(parent), m_bWithColor(withColor) {
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(title);
    // A fixed dialog border without minimise or maximise boxes.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(484, 326);

    label1 = new QLabel(tr("Name:"), this);
    label1->setObjectName(QStringLiteral("label1"));
    label1->setGeometry(12, 15, 44, 20);
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    nameEdit->setGeometry(58, 12, 212, 24);
    nameEdit->setMaxLength(255);

    colorGroup = new QGroupBox(tr("Color"), this);
    colorGroup->setObjectName(QStringLiteral("colorGroup"));
    colorGroup->setGeometry(12, 44, 318, 114);
    colorControlHolder = new QWidget(colorGroup);
    colorControlHolder->setObjectName(QStringLiteral("colorControlHolder"));
    colorControlHolder->setGeometry(8, 22, 300, 84);

    m_valueArea = new QWidget(this);
    m_valueArea->setObjectName(QStringLiteral("valueArea"));
    m_valueArea->setGeometry(12, 168, 318, 100);
    // Deleting the group also deletes its child colorControlHolder, so both pointers are cleared.
    // The value area takes over the freed space: from y 44, 232 high, it ends at 276, above the
    // buttons at 288.
    if (!withColor) {
        delete colorGroup;
        colorGroup = nullptr;
        colorControlHolder = nullptr;
        m_valueArea->setGeometry(12, 44, 258, 232);
    }

    PreviewPlaceHolder = new QWidget(this);
    PreviewPlaceHolder->setObjectName(QStringLiteral("PreviewPlaceHolder"));
    PreviewPlaceHolder->setGeometry(340, 12, 192, 192);
    // Stays hidden: it just carries the rectangle that the preview copies.
    PreviewPlaceHolder->hide();

    m_pPreview = new _MEPreview(this);
    m_pPreview->setGeometry(PreviewPlaceHolder->geometry());
    connect(m_pPreview, &_MEPreview::PreviewGeometryChanged, this,
            &SimpleMaterialEditor::m_pPreview_PreviewGeometryChanged);

    okButton = new QPushButton(tr("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setGeometry(280, 288, kButtonWidth, 26);
    okButton->setDefault(true);
    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setGeometry(346, 288, kButtonWidth, 26);
    Advanced = new QPushButton(tr("Advanced..."), this);
    Advanced->setObjectName(QStringLiteral("Advanced"));
    Advanced->setGeometry(12, 288, 96, 26);

    // Has to follow the creation of the preview and buttons, which it moves. It also replaces the
    // provisional width of 484.
    setEditorSize(544, 326);
    connect(nameEdit, &QLineEdit::textChanged, this, &SimpleMaterialEditor::nameEdit_TextChanged);
    connect(okButton, &QPushButton::clicked, this, &SimpleMaterialEditor::okButton_Click);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(Advanced, &QPushButton::clicked, this, &SimpleMaterialEditor::Advanced_Click);
}

SimpleMaterialEditor::~SimpleMaterialEditor() = default;

// The set-up runs on the first showing only, so a material assigned later is not loaded into the
// controls. Localising comes first because fitValueRows measures the translated captions.
void SimpleMaterialEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_bShown) {
        m_bShown = true;
        WinFormsLocalizer::LocalizeForm(this);
        fitValueRows();
        FirstShown();
    }
}

// With a widest caption of 90 the shift is 18: a box goes from x 74 to 92, a slider from 152 to
// 170 while its width drops from 106 to 88, so its right edge stays at 258. Below 40 a slider
// shrinks no further, and its right edge then moves out.
void SimpleMaterialEditor::fitValueRows() {
    // The caption column is as wide as its longest translated caption; boxes and sliders move
    // right by as much, the sliders giving up the width.
    int widest = kCaptionWidth;
    for (const ValueRow& row : m_valueRows) widest = std::max(widest, row.caption->sizeHint().width());
    const int shift = widest - kCaptionWidth;
    if (shift <= 0) return;
    for (const ValueRow& row : m_valueRows) {
        row.caption->resize(widest, row.caption->height());
        row.box->move(row.box->x() + shift, row.box->y());
        if (row.slider)
            row.slider->setGeometry(row.slider->x() + shift, row.slider->y(),
                                    std::max(40, row.slider->width() - shift), row.slider->height());
    }
}

// Without a material the preview is not started and no colour control is created.
void SimpleMaterialEditor::FirstShown() {
    if (!m_pMaterial) return;
    // 1. The preview renders the material with its own geometry, scale and engine.
    m_pPreview->m_ToMeters = m_ToMeters;
    m_pPreview->m_PreviewGeometry = m_pMaterial->m_PreviewGeometry;
    m_pPreview->m_PreviewScale = m_pMaterial->m_PreviewScale;
    m_pPreview->m_PreviewEngine = m_pMaterial->m_PreviewEngine;
    m_pPreview->Start(*m_pMaterial);

    // 2. The colour control at its placeholder, showing the material's colour silently.
    if (m_bWithColor) createColorControl();
    // 3.-6.
    m_bIgnore = 1;
    // Muted, because the value handlers would otherwise write the shown values back and redraw the
    // preview. m_bIgnore is a plain flag, not a counter: an override that clears it ends the
    // muting for the name below too.
    InitValues();
    const char16_t* name = m_pMaterial->Name(1);
    // The edit cuts names at 255 characters; since the handler is muted, the material keeps its
    // longer name until the user types.
    if (name && *name) nameEdit->setText(QString::fromUtf16(name));
    m_bIgnore = 0;
}

void SimpleMaterialEditor::createColorControl() {
    colorControl = new ColorControl(colorGroup);
    colorControl->setObjectName(QStringLiteral("colorControl"));
    colorControl->setGeometry(colorControlHolder->geometry());
    colorControlHolder->hide();
    // A child created while its parent is already being shown stays invisible until shown
    // explicitly.
    colorControl->show();
    connect(colorControl, &ColorControl::ColorChanged, this, &SimpleMaterialEditor::colorControl_ColorChanged);
    float rgb[3];
    m_pMaterial->Color(rgb);
    // This runs before m_bIgnore is set, and the colour handler does not test that flag, so
    // silence depends on the false argument.
    colorControl->SetColor(rgb, false);
}

void SimpleMaterialEditor::nameEdit_TextChanged(const QString& text) {
    if (m_bIgnore || !m_pMaterial) return;
    // The 1 matches the argument of Name() in FirstShown, so the same name is read and written.
    m_pMaterial->SetName(reinterpret_cast<const char16_t*>(text.utf16()), 1);
}

void SimpleMaterialEditor::colorControl_ColorChanged() {
    if (!m_pMaterial || !colorControl) return;
    float rgb[3];
    colorControl->GetColor(rgb);
    m_pMaterial->SetColor(rgb);
    materialChanged();
}

// Dereferences m_pMaterial unchecked; callers test it first. The 0 reports a change of appearance,
// where the geometry handler passes 1.
void SimpleMaterialEditor::materialChanged() { m_pPreview->Change(*m_pMaterial, 0); }

// For 544 x 326 the preview lands at x 340, OK at 368 and Cancel at 450, leaving 6 pixels between
// the buttons.
void SimpleMaterialEditor::setEditorSize(int width, int height) {
    setFixedSize(width, height);
    PreviewPlaceHolder->move(width - 12 - PreviewPlaceHolder->width(), 12);
    m_pPreview->setGeometry(PreviewPlaceHolder->geometry());
    cancelButton->move(width - 18 - kButtonWidth, height - 38);
    okButton->move(width - 24 - 2 * kButtonWidth, height - 38);
    Advanced->move(12, height - 38);
}

// Reverses the copy made in FirstShown, so the settings stay with the material and the next editor
// opened on it starts from them.
void SimpleMaterialEditor::m_pPreview_PreviewGeometryChanged() {
    if (!m_pMaterial) return;
    m_pMaterial->m_PreviewGeometry = m_pPreview->m_PreviewGeometry;
    m_pMaterial->m_PreviewScale = m_pPreview->m_PreviewScale;
    m_pMaterial->m_PreviewEngine = m_pPreview->m_PreviewEngine;
    m_pPreview->Change(*m_pMaterial, 1);
}

// The edits are already in the material, so nothing is stored here; the thumbnail call comes while
// the dialog is still open.
void SimpleMaterialEditor::okButton_Click() {
    m_pPreview->GetThumbnail();
    accept();
}

// Closes with a result distinct from accepted (1) and rejected (0). Edits made so far remain in
// the material.
void SimpleMaterialEditor::Advanced_Click() { done(kIgnore); }

// Rows are 32 pixels apart: row 2 has its caption at y 70 and its box at 68. The caller sets the
// range and connects the box. Rows added after the first showing miss the caption fitting.
NumberBox* SimpleMaterialEditor::addValueBox(const char* boxName, const QString& label, int row) {
    auto* caption = new QLabel(label, m_valueArea);
    caption->setObjectName(QString::fromLatin1(boxName) + QStringLiteral("Label"));
    caption->setGeometry(0, 6 + row * 32, kCaptionWidth, 20);
    auto* box = new NumberBox(m_valueArea);
    box->setObjectName(QString::fromLatin1(boxName));
    box->setGeometry(kCaptionWidth + 2, 4 + row * 32, 72, 24);
    m_valueRows.push_back({caption, box, nullptr});
    return box;
}

SimpleMaterialEditor::ValuePair SimpleMaterialEditor::addValuePair(
    const char* boxName, const char* sliderName, const QString& label, int row,
    void (*store)(CKyMaterial*, float), float (*read)(const CKyMaterial*)) {
    ValuePair pair;
    pair.box = addValueBox(boxName, label, row);
    pair.box->setRange(0.0, 1.0);
    pair.box->setSingleStep(0.01);
    pair.box->setDecimals(3);
    pair.slider = new QSlider(Qt::Horizontal, m_valueArea);
    pair.slider->setObjectName(QString::fromLatin1(sliderName));
    pair.slider->setGeometry(152, 2 + row * 32, 106, 28);
    // Completes the entry addValueBox has just appended, so no other row may be added in between.
    m_valueRows.back().slider = pair.slider;
    pair.slider->setRange(0, 100);
    pair.slider->setPageStep(10);
    pair.slider->setTickInterval(10);
    pair.slider->setTickPosition(QSlider::TicksBelow);

    NumberBox* box = pair.box;
    QSlider* slider = pair.slider;
    connect(box, &NumberBox::valueChanged, this, [this, box, slider, store, read] {
        if (m_bIgnore || !m_pMaterial) return;
        store(m_pMaterial, static_cast<float>(box->valueDouble()));
        materialChanged();
        // Muted so that the slider's whole hundredths cannot overwrite a finer value: 0.257 puts
        // the slider at 26, which would otherwise set the box to 0.26.
        m_bIgnore = 1;
        slider->setValue(nearest(static_cast<double>(read(m_pMaterial)) * 100.0));
        m_bIgnore = 0;
    });
    // Leaves the material to the box's handler: position 37 sets the box to 0.37, and that change
    // stores the value and refreshes the preview.
    connect(slider, &QSlider::valueChanged, this, [this, box](int value) {
        if (m_bIgnore) return;
        box->setValue(Decimal::fromInt(value) / Decimal::fromInt(100));
    });
    return pair;
}

// Does no muting itself, so it belongs where m_bIgnore is already set, as during InitValues.
void SimpleMaterialEditor::showPair(const ValuePair& pair, float value) {
    pair.box->setValue(static_cast<double>(value));
    pair.slider->setValue(nearest(static_cast<double>(value) * 100.0));
}

}  // namespace zem
