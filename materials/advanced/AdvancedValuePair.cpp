/*
 * Keeps a spin box, an optional track bar and one float of the material in step. Typing stores the
 * value, tells the preview if asked to, runs the extra callback and re-places the track bar;
 * scrolling only sets the box, so both kinds of input go through the same store. Refreshes from
 * the stored value run with m_bIgnore set, which stops the controls from triggering each other
 * without end.
 */
#include "AdvancedValuePair.h"

#include "_MEAdvanced.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"

#include <kyobjects/CKyMaterial.h>

#include <QSlider>

namespace zem {

AdvancedValuePair::AdvancedValuePair(_MEAdvanced* editor, NumberBox* box, QSlider* slider, Rules rules,
                                     std::function<void()> after)
    : QObject(editor), m_pEditor(editor), m_pBox(box), m_pSlider(slider), m_Rules(rules), m_After(std::move(after)) {
    connect(box, &NumberBox::valueChanged, this, &AdvancedValuePair::box_ValueChanged);
    if (slider) connect(slider, &QSlider::valueChanged, this, &AdvancedValuePair::slider_ValueChanged);
}

float AdvancedValuePair::Value() const {
    const CKyMaterial* m = m_pEditor->m_pMaterial;
    return m ? (m->*m_Rules.get)() : 0.0f;
}

void AdvancedValuePair::Fill() {
    if (!m_pEditor->m_pMaterial) return;
    IgnoreGuard ignore(m_pEditor->m_bIgnore);
    m_pBox->setValue(m_Rules.show(static_cast<double>(Value())));
    if (m_pSlider) m_pSlider->setValue(m_Rules.toSlider(static_cast<double>(Value())));
}

void AdvancedValuePair::ShowSlider() {
    if (!m_pSlider || !m_pEditor->m_pMaterial) return;
    IgnoreGuard ignore(m_pEditor->m_bIgnore);
    m_pSlider->setValue(m_Rules.toSlider(static_cast<double>(Value())));
}

void AdvancedValuePair::box_ValueChanged() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m) return;
    (m->*m_Rules.set)(static_cast<float>(m_Rules.store(m_pBox->valueDouble())));
    if (m_Rules.tellPreview) m_pEditor->materialChanged(0);
    if (m_After) m_After();
    ShowSlider();
}

void AdvancedValuePair::slider_ValueChanged(int position) {
    if (m_pEditor->m_bIgnore) return;
    // With the default rules position 37 puts 0.37 in the box; once stored, 0.37 x 100 + 0.5 is
    // cut to 37, so the bar stays put.
    m_pBox->setValue(m_Rules.fromSlider(position));
}

}  // namespace zem
