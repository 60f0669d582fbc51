/*
 * Builds a fixed-size dialog with a check box, two size boxes and an OK button. The check box
 * alone decides whether the size boxes are enabled, and overrideView_CheckedChanged applies that
 * at three moments: during construction, on each toggle and just before the dialog shows. The
 * values live in the widgets, so the caller can still read them after the dialog has closed.
 */
#include "ResolutionOverride.h"

#include "shell/NumberBox.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <initializer_list>

ZEM_REGISTER_WINDOW(ResolutionOverride);

namespace {

// Makes one size box limited to 16 to 10000 and shown without decimals; the parent passed in owns
// it.
zem::NumberBox* sizeBox(QWidget* parent, const char* name) {
    auto* box = new zem::NumberBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(16, 10000);
    box->setSingleStep(10);
    box->setDecimals(0);
    box->setFixedWidth(90);
    return box;
}

}  // namespace

ResolutionOverride::ResolutionOverride(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ResolutionOverride"));
    setWindowTitle(tr("Resolution"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    overrideView = new QCheckBox(tr("Override View"), this);
    overrideView->setObjectName(QStringLiteral("overrideView"));
    labelX = new QLabel(tr("X:"), this);
    labelX->setObjectName(QStringLiteral("labelX"));
    XRes = sizeBox(this, "XRes");
    labelY = new QLabel(tr("Y:"), this);
    labelY->setObjectName(QStringLiteral("labelY"));
    YRes = sizeBox(this, "YRes");
    OK = new QPushButton(tr("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setDefault(true);

    auto* sizes = new QGridLayout();
    sizes->setContentsMargins(20, 0, 0, 0);
    sizes->addWidget(labelX, 0, 0);
    sizes->addWidget(XRes, 0, 1);
    sizes->addWidget(labelY, 1, 0);
    sizes->addWidget(YRes, 1, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(OK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(overrideView);
    layout->addLayout(sizes);
    layout->addLayout(buttons);

    connect(overrideView, &QCheckBox::toggled, this, &ResolutionOverride::overrideView_CheckedChanged);
    connect(OK, &QPushButton::clicked, this, &ResolutionOverride::OK_Click);
    // Connecting emits nothing, so the initial state has to be applied by hand.
    overrideView_CheckedChanged();

    // Texts are localized before the size is fixed, because the size hint depends on their width.
    WinFormsLocalizer::LocalizeForm(this);
    setFixedSize(sizeHint());
}

void ResolutionOverride::showEvent(QShowEvent* event) {
    // The caller may have preset the check box without a change signal (blocked or unchanged).
    overrideView_CheckedChanged();
    QDialog::showEvent(event);
}

void ResolutionOverride::overrideView_CheckedChanged() {
    const bool on = overrideView->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{labelX, XRes, labelY, YRes})
        w->setEnabled(on);
}

// Ends the dialog with Accepted; pressing Escape ends it with Rejected instead.
void ResolutionOverride::OK_Click() { accept(); }
