/*
 * Builds the fog dialog and moves values between its controls and a document. Fill copies the
 * document's fog into the controls, the user edits them there, and Apply writes them back, so the
 * document stays untouched while the dialog is open. The colour goes through the button as bytes,
 * and a click on it runs the modal picker on a float copy of that colour.
 */
#include "FogForm.h"

#include "lighting/KyColorPicker/ColorPicker1.h"
#include "lighting/lightprops/ColorButton.h"
#include "shell/NumberBox.h"

#include <kyobjects/CKyDoc.h>

#include <QFormLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Rounds to the nearest byte and then clamps: 0.5 gives 127.5 + 0.5 = 128, and 1.2 gives 306, cut
// to 255.
int toByte(float c) { return std::clamp(static_cast<int>(c * 255.0f + 0.5f), 0, 255); }

zem::NumberBox* fogBox(QWidget* parent, const char* name, double minimum) {
    auto* box = new zem::NumberBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(minimum, 1.0);
    box->setSingleStep(0.01);
    box->setDecimals(3);
    box->setAlignment(Qt::AlignRight);
    box->setMinimumWidth(90);
    return box;
}

}  // namespace

FogForm::FogForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FogForm"));
    setWindowTitle(QStringLiteral("Fog"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) &
                   ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));

    fogScatter = fogBox(this, "fogScatter", 0.0);
    FogAbsorption = fogBox(this, "FogAbsorption", 0.0);
    FogDirection = fogBox(this, "FogDirection", -1.0);
    FogColor = new zem::ColorButton(this);
    FogColor->setObjectName(QStringLiteral("FogColor"));
    FogColor->setColor(Qt::white);
    FogColor->setFixedSize(90, 28);

    auto* values = new QFormLayout();
    auto row = [this, values](const char* name, const QString& text, QWidget* field) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        values->addRow(label, field);
    };
    row("fogScatterLabel", QStringLiteral("Scattering:"), fogScatter);
    row("FogAbsorptionLabel", QStringLiteral("Absorption:"), FogAbsorption);
    row("FogDirectionLabel", QStringLiteral("Scattering Direction:"), FogDirection);
    row("FogColorLabel", QStringLiteral("Color:"), FogColor);

    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setDefault(true);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(OK);
    buttons->addWidget(Cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(values);
    layout->addLayout(buttons);
    // The dialog keeps to the layout's size hint, so its size follows the controls and the user
    // cannot drag it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(FogColor, &QPushButton::clicked, this, &FogForm::FogColor_Click);
    connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FogForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Without a screen the dialog stays where the window system put it. The frame with its title
    // bar is centred, not just the client area, which matches move() because that also places the
    // frame's corner.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void FogForm::Fill(const CKyDoc& doc) {
    FogAbsorption->setValue(static_cast<double>(doc.FogAbsorption()));
    fogScatter->setValue(static_cast<double>(doc.FogDensity()));
    FogDirection->setValue(static_cast<double>(doc.FogScatterDirection()));
    float rgb[3];
    doc.FogColor(rgb);
    FogColor->setColor(QColor(toByte(rgb[0]), toByte(rgb[1]), toByte(rgb[2])));
}

void FogForm::Apply(CKyDoc& doc) const {
    doc.SetFogAbsorption(static_cast<float>(FogAbsorption->valueDouble()));
    doc.SetFogDensity(static_cast<float>(fogScatter->valueDouble()));
    doc.SetFogScatterDirection(static_cast<float>(FogDirection->valueDouble()));
    // The colour comes back from bytes, so a component of 0.5 that Fill showed as 128 is written
    // as 128 / 255, about 0.502.
    const QColor c = FogColor->color();
    doc.SetFogColor(static_cast<float>(c.red()) / 255.0f, static_cast<float>(c.green()) / 255.0f,
                    static_cast<float>(c.blue()) / 255.0f);
}

void FogForm::FogColor_Click() {
    // Dividing by 255 and rounding with toByte gives the same byte again (200 / 255 * 255 + 0.5 is
    // cut to 200), so accepting the picker's starting colour does not shift it.
    const QColor shown = FogColor->color();
    float rgb[3] = {static_cast<float>(shown.red()) / 255.0f, static_cast<float>(shown.green()) / 255.0f,
                    static_cast<float>(shown.blue()) / 255.0f};
    ColorPicker1 picker(this);
    picker.SetColor(rgb);
    // Leaving the picker any other way than by OK keeps the button's colour.
    if (picker.exec() != QDialog::Accepted) return;
    picker.GetColor(rgb);
    FogColor->setColor(QColor(toByte(rgb[0]), toByte(rgb[1]), toByte(rgb[2])));
}
