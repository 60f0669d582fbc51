// The HDR conversion dialog is translated when it loads, and the scene-type presets hold in
// every language.
#include "lighting/ConvertToHdr.h"
#include "host/Exports.h"
#include "shell/SettingsKey.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QRadioButton>
#include <gtest/gtest.h>

TEST(ConvertToHdr, IsTranslatedWhenItLoadsAndKeepsThePresets) {
    // 1031 is the Windows locale id for German. It is stored before InitKyWinForms runs; even then
    // the title stays English until the dialog is shown.
    zem::SettingsKey(zem::SettingsKey::productKeyPath()).writeInt32(QStringLiteral("LCID"), 1031);
    ASSERT_EQ(InitKyWinForms(), 1);
    ConvertToHdr dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Convert to HDRI"));
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("In HDRI umwandeln"));
    EXPECT_EQ(dialog.Night->text(), QStringLiteral("Nacht"));
    EXPECT_DOUBLE_EQ(dialog.maxLum->value(), 20000);
    EXPECT_DOUBLE_EQ(dialog.avgLum->value(), 5000);
    // Choosing a scene type replaces both luminances, here 20000 and 5000 by 500 and 1, and locks
    // the maximum against typing.
    dialog.Night->setChecked(true);
    EXPECT_DOUBLE_EQ(dialog.maxLum->value(), 500);
    EXPECT_DOUBLE_EQ(dialog.avgLum->value(), 1);
    EXPECT_FALSE(dialog.maxLum->isEnabled());
}
