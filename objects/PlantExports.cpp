/*
 * C entry points that each run one plant dialog modally and turn its outcome into 1 or 0. Input
 * goes into the form before exec(), and results are read from its controls afterwards, while the
 * form on the stack still exists. Cancelling returns before any output is written, except for
 * plant ages, which PlantForm writes itself.
 */
#include "PlantExports.h"

#include "LegacyPlantForm.h"
#include "PlantForm.h"
#include "RandomizePlant.h"
#include "materials/legacy/LegacyLib.h"

#include "host/WindowWrapper.h"
#include "shell/NumberBox.h"

#include <kyobjects/CKyPlant.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include <algorithm>

namespace {

// Copies text and its terminator into a buffer of `size` characters; false (and nothing
// written) when it does not fit.
bool copyTerminated(const QString& text, ZChar* buffer, int size) {
    // The terminator needs a place too: 259 characters fit a buffer of 260, 260 do not.
    if (!buffer || size <= 0 || text.size() + 1 > size) return false;
    std::copy_n(reinterpret_cast<const ZChar*>(text.utf16()), text.size(), buffer);
    buffer[text.size()] = 0;
    return true;
}

}  // namespace

extern "C" {

int gEditPlants(CKyPlant** ppPlant, int nPlants) {
    PlantForm form;
    // Both fields must be set before exec(), because the form reads the ages when it is shown.
    form.m_pPlant = ppPlant;
    form.m_nPlants = std::max(nPlants, 0);
    return form.exec() == QDialog::Accepted ? 1 : 0;
}

int gRandomizePlant(HWND m_Owner, bool& bSeed, bool& bRotation, float& rScale) {
    const zem::WindowWrapper owner(m_Owner);
    RandomizePlant form(owner.widget());
    if (form.exec() != QDialog::Accepted) return 0;
    bSeed = form.Seed->isChecked();
    bRotation = form.Rotation->isChecked();
    rScale = float(form.numericUpDown1->valueDouble());
    return 1;
}

int gLaunchLegacyPlantForm(ZChar* pFileName, ZChar* pKey, int MaxChars) {
    LegacyLib browser;
    browser.m_Type = 0;
    if (browser.exec() != QDialog::Accepted) return 0;
    const QString key = browser.label1->text();
    const QFileInfo file(browser.FileName);
    const QString base = QDir::toNativeSeparators(file.absolutePath() + QLatin1Char('/') + file.completeBaseName());
    // Both lengths are checked before either copy, so a refusal cannot leave one buffer written
    // and the other not.
    if (key.isEmpty() || key.size() + 1 > MaxChars || base.size() + 1 > zem::kPathChars) return 0;
    copyTerminated(key, pKey, MaxChars);
    copyTerminated(base, pFileName, zem::kPathChars);
    return 1;
}

int g_LaunchLegacyPlantEditor(CKyPlant* pPlant, float m_ToMeters) {
    // Written as a negated comparison so that NaN is refused along with zero and negative factors.
    if (!pPlant || !(m_ToMeters > 0.0f)) return 0;
    LegacyPlantForm form;
    form.ReadPlant(*pPlant, m_ToMeters);
    if (form.exec() != QDialog::Accepted) return 0;
    form.WritePlant(*pPlant, m_ToMeters);
    return 1;
}

}
