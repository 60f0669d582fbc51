/*
 * Asks for a single number in a fixed-size modal dialog. The caller sets the value, runs exec and
 * reads the value back only if the result is Accepted, which the OK button alone produces; closing
 * the window or pressing Esc rejects it.
 */
#include "materials/preview/_MEPreviewScale.h"

#include "shell/WinFormsLocalizer.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>

_MEPreviewScale::_MEPreviewScale(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("_MEPreviewScale"));
    setWindowTitle(QStringLiteral("Preview Scale"));
    setFixedSize(220, 76);

    auto* label = new QLabel(QStringLiteral("Scale:"), this);
    label->setObjectName(QStringLiteral("label1"));
    label->setGeometry(12, 14, 60, 20);
    previewScale = new QDoubleSpinBox(this);
    previewScale->setObjectName(QStringLiteral("previewScale"));
    previewScale->setGeometry(76, 12, 132, 22);
    // The spin box enforces the limits: SetScale(0.001) shows 0.01. Values are also rounded to two
    // decimals, so Scale may differ slightly from what was set.
    previewScale->setRange(0.01, 10000000.0);
    previewScale->setDecimals(2);
    previewScale->setValue(1.0);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setGeometry(133, 44, 75, 23);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &_MEPreviewScale::OK_Click);
}

void _MEPreviewScale::SetScale(double scale) { previewScale->setValue(scale); }

double _MEPreviewScale::Scale() const { return previewScale->value(); }

void _MEPreviewScale::showEvent(QShowEvent* event) {
    // Texts are localized on the first show only, before the base class handles the event.
    if (!m_bLoaded) {
        m_bLoaded = true;
        _MEPreviewScale_Load();
    }
    QDialog::showEvent(event);
}

void _MEPreviewScale::_MEPreviewScale_Load() { WinFormsLocalizer::LocalizeForm(this); }

void _MEPreviewScale::OK_Click() { accept(); }
