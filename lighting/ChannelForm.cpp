/*
 * Shows a tool window with a row per lighting channel, each with a name, a slider and a number
 * box. Showing the window loads the rows from the document and the view; edits travel the other
 * way, and slider and box are kept in step. Setting a control from code fires the same signals as
 * a user's edit, so m_bIgnore is raised around such changes and the handlers return early while it
 * is set.
 */
#include "ChannelForm.h"

#include "host/CCPServices.h"
#include "shell/NumberBox.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyView.h>

#include <QLabel>
#include <QLineEdit>
#include <QMoveEvent>
#include <QSlider>

#include <algorithm>
#include <cmath>

// Static, so the last position outlives a window and is shared by later ones.
QPoint ChannelForm::m_Location;

ZEM_REGISTER_WINDOW(ChannelForm);

namespace {

// The slider ends at 500, a multiplier of 5, while the number box goes up to 10000; larger values
// leave the slider at its end.
int sliderPosition(double value) { return std::clamp(static_cast<int>(value), 0, 500); }

}  // namespace

ChannelForm::ChannelForm(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("ChannelForm"));
    setWindowTitle(tr("Channels"));
    setFixedSize(474, 366);
    for (int row = 0; row < kRows; ++row) {
        const int y = 8 + row * 39;
        auto* name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("textBox%1").arg(row + 1));
        name->setGeometry(10, y + 4, 130, 24);
        name->setMaxLength(255);
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QStringLiteral("Channel%1").arg(row));
        slider->setGeometry(148, y, 210, 32);
        slider->setRange(0, 500);
        slider->setTickInterval(100);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setPageStep(50);
        auto* box = new zem::NumberBox(this);
        box->setObjectName(QStringLiteral("Channel%1Text").arg(row));
        box->setGeometry(366, y + 4, 98, 24);
        box->setRange(0.0, 10000.0);
        box->setSingleStep(0.01);
        box->setDecimals(4);
        textBox[row] = name;
        Channel[row] = slider;
        ChannelText[row] = box;
        // The row is captured by value because the loop variable is gone by the time the signal
        // fires.
        connect(slider, &QSlider::valueChanged, this, [this, row] { Slider_Scroll(row); });
        connect(box, &zem::NumberBox::valueChanged, this, [this, row] { Text_ValueChanged(row); });
        connect(name, &QLineEdit::textChanged, this, [this, row] { Name_TextChanged(row); });
    }
    WinFormsLocalizer::LocalizeForm(this);
}

void ChannelForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Fill();
}

void ChannelForm::Fill() {
    // Without this, loading the rows would write the values back to the view and the document.
    m_bIgnore = 1;
    const int channels = m_pDoc ? m_pDoc->NumLightingChannels() : 0;
    for (int row = 0; row < kRows; ++row) {
        const float multiplier = m_pView ? m_pView->ChannelMultiplier(row) : 1.0f;
        ChannelText[row]->setValue(static_cast<double>(multiplier));
        Channel[row]->setValue(sliderPosition(static_cast<double>(multiplier) * 100.0));
        if (m_pDoc) textBox[row]->setText(QString::fromStdU16String(m_pDoc->ChannelName(row)));
        // Rows 0 to 7 follow the document's channel count, so 3 channels enable rows 0 to 2. Row 8
        // depends on the background flag instead.
        const bool usable = row < 8 ? row < channels : m_bBackground == 1;
        ChannelText[row]->setEnabled(usable);
        Channel[row]->setEnabled(usable);
        if (row == 8) textBox[row]->setEnabled(usable);
    }
    // A null point means that no position has been stored. The move happens while m_bIgnore is
    // still set, so moveEvent() does not record it.
    if (!m_Location.isNull()) move(m_Location);
    m_bIgnore = 0;
}

void ChannelForm::Slider_Scroll(int row) {
    if (m_bIgnore || !m_pView) return;
    // Slider steps are hundredths: 150 means a multiplier of 1.5.
    const float value = static_cast<float>(Channel[row]->value()) * 0.01f;
    m_pView->SetChannelMultiplier(row, value);
    m_bIgnore = 1;
    ChannelText[row]->setValue(static_cast<double>(value));
    m_bIgnore = 0;
    repaintDisplay();
}

void ChannelForm::Text_ValueChanged(int row) {
    if (m_bIgnore || !m_pView) return;
    const double value = ChannelText[row]->valueDouble();
    m_pView->SetChannelMultiplier(row, static_cast<float>(value));
    // The slider holds whole hundredths, so without the guard Slider_Scroll() would replace a
    // typed 1.239 with 1.24.
    m_bIgnore = 1;
    // sliderPosition() truncates, so adding 0.5 rounds to the nearest step: 1.239 gives 124.4,
    // then 124.
    Channel[row]->setValue(sliderPosition(value * 100.0 + 0.5));
    m_bIgnore = 0;
    repaintDisplay();
}

void ChannelForm::Name_TextChanged(int row) {
    if (m_bIgnore || !m_pDoc) return;
    const QString text = textBox[row]->text();
    // The view points into the buffer of text, so that local must live until the call returns.
    m_pDoc->SetChannelName(row, std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                    static_cast<size_t>(text.size())));
    if (m_pHost) m_pHost->ChannelNamesChanged();
}

void ChannelForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Only moves of a visible window are remembered, which leaves out placement before it is
    // shown.
    if (!m_bIgnore && isVisible()) m_Location = pos();
}

void ChannelForm::repaintDisplay() {
    if (rtDisplay) rtDisplay->update();
}
