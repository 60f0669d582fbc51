// The preview control: tool tip, context menu, the Preview Scale dialog and the thumbnail.
#include "materials/preview/CMaterialPreview.h"
#include "materials/preview/CMaterialPreviewView.h"
#include "materials/preview/_MEPreview.h"
#include "materials/preview/_MEPreviewScale.h"
#include "shell/ContextMenu.h"
#include "support/ModalDriver.h"

#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyMaterial.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

// GoogleTest finds this through QString's own global namespace, so a failed comparison prints
// readable text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

namespace {

CKyMaterial PreviewMaterial(int geometry, float scale, int engine = 0) {
    CKyMaterial material;
    material.m_PreviewGeometry = geometry;
    material.m_PreviewScale = scale;
    material.m_PreviewEngine = engine;
    return material;
}

class MEPreview : public ::testing::Test {
protected:
    // Tool tip and spin box texts depend on the locale: "4,000.00" needs the comma for groups and
    // the point for decimals, whatever the machine is set to.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

TEST_F(MEPreview, ToolTipShowsTheObjectSizeInDrawingUnits) {
    struct Case { int geometry; float scale; float toMeters; const char* text; };
    // The text is scale times the object's size factor, divided by metres per drawing unit. The
    // factor is 1.5 for cube and slab and 2 for the sphere: 0.5 x 1.5 / 0.0254 = 29.53, and 1000 x
    // 2 / 0.5 = 4,000.00.
    const Case cases[] = {
        {1, 0.5f, 0.0254f, "Scale: 29.53"},   // a cube of 0.5 m in an inch drawing
        {0, 0.5f, 1.0f, "Scale: 1.00"},       // sphere: its diameter
        {2, 1.0f, 1.0f, "Scale: 1.50"},       // slab: as the cube
        {0, 1000.0f, 0.5f, "Scale: 4,000.00"},
        {0, 0.0f, 1.0f, "Scale: 0.00"},        // held at 1e-8 m
    };
    for (const Case& c : cases) {
        _MEPreview preview;
        preview.m_ToMeters = c.toMeters;
        preview.Start(PreviewMaterial(c.geometry, c.scale));
        EXPECT_EQ(preview.toolTip(), QString::fromLatin1(c.text));
        preview.Stop();
    }
}

TEST_F(MEPreview, ChangeRewritesTheToolTip) {
    _MEPreview preview;
    preview.m_ToMeters = 0.0254f;
    // The sphere at this scale reads 0.5 x 2 / 0.0254 = 39.37, so the 29.53 expected after Change
    // can't be left over from Start.
    preview.Start(PreviewMaterial(0, 0.5f));
    preview.Change(PreviewMaterial(1, 0.5f), 0);
    EXPECT_EQ(preview.toolTip(), "Scale: 29.53");
    preview.Stop();
}

TEST_F(MEPreview, MenuTicksFollowThePreviewMaterial) {
    _MEPreview preview;
    ASSERT_EQ(zem::contextMenuOf(&preview), preview.contextMenuStrip1);
    // The material goes straight into the scene object, past Start and Change, so the ticks can
    // only come from the menu's own refresh.
    preview.m_pPreview->SetMaterial(PreviewMaterial(2, 0.75f, 1));
    QSignalSpy changed(&preview, &_MEPreview::PreviewGeometryChanged);
    // Emitting the signal by hand runs that refresh without opening a popup, which would need a
    // user to close it.
    emit preview.contextMenuStrip1->aboutToShow();
    EXPECT_FALSE(preview.sphereToolStripMenuItem->isChecked());
    EXPECT_FALSE(preview.cubeToolStripMenuItem->isChecked());
    EXPECT_TRUE(preview.slabToolStripMenuItem->isChecked());
    EXPECT_TRUE(preview.pathTracerToolStripMenuItem->isChecked());
    EXPECT_FLOAT_EQ(preview.m_PreviewScale, 0.75f);
    EXPECT_EQ(changed.count(), 0) << "writing the ticks raises nothing";
    EXPECT_EQ(preview.m_bIgnore, 0);
    QStringList texts;
    for (QAction* action : preview.contextMenuStrip1->actions()) texts << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(texts, (QStringList{"Sphere", "Cube", "Slab", "-", "Preview Scale...", "-", "Path Tracer"}));
}

TEST_F(MEPreview, GeometryAndEngineItemsRaiseTheEvent) {
    _MEPreview preview;
    QSignalSpy changed(&preview, &_MEPreview::PreviewGeometryChanged);
    preview.cubeToolStripMenuItem->trigger();
    EXPECT_EQ(preview.m_PreviewGeometry, 1);
    preview.slabToolStripMenuItem->trigger();
    EXPECT_EQ(preview.m_PreviewGeometry, 2);
    preview.sphereToolStripMenuItem->trigger();
    EXPECT_EQ(preview.m_PreviewGeometry, 0);
    // The engine item toggles, so the first trigger gives 1 and the second 0. Both raise the
    // event, which with the three geometry items makes five.
    preview.pathTracerToolStripMenuItem->trigger();
    EXPECT_EQ(preview.m_PreviewEngine, 1);
    preview.pathTracerToolStripMenuItem->trigger();
    EXPECT_EQ(preview.m_PreviewEngine, 0);
    ASSERT_EQ(changed.count(), 5);
    // The signal's first argument is the control itself.
    EXPECT_EQ(changed.at(0).at(0).value<QObject*>(), &preview);
}

TEST_F(MEPreview, PreviewScaleDialogWorksInDrawingUnits) {
    _MEPreview preview;
    preview.m_ToMeters = 0.0254f;
    preview.m_pPreview->SetMaterial(PreviewMaterial(1, 0.5f));
    QSignalSpy changed(&preview, &_MEPreview::PreviewGeometryChanged);
    double shown = 0;
    // The answer has to be armed before the trigger, because the trigger does not return until the
    // modal dialog has closed.
    zem::test::acceptWhenModal(
        [&shown](QDialog* dialog) {
            auto* box = dialog->findChild<QDoubleSpinBox*>("previewScale");
            shown = box->value();
            box->setValue(15.0);
        },
        "_MEPreviewScale");
    preview.previewScaleToolStripMenuItem->trigger();
    // The box holds two decimals, so 29.5276 reads back as exactly 29.53.
    EXPECT_DOUBLE_EQ(shown, 29.53);
    ASSERT_EQ(changed.count(), 1);
    // The way back inverts the tool tip's sum: 15 inches x 0.0254 / 1.5 for the cube gives a
    // stored scale of 0.254.
    EXPECT_FLOAT_EQ(preview.m_PreviewScale, static_cast<float>(15.0 * 0.0254f / 1.5));
    EXPECT_EQ(preview.m_PreviewGeometry, 1);

    // The value is edited but OK is not pressed, so the count must stay at the 1 from the accepted
    // round.
    zem::test::whenModal([](QDialog* dialog) { dialog->findChild<QDoubleSpinBox*>("previewScale")->setValue(3); },
                         "_MEPreviewScale");
    preview.previewScaleToolStripMenuItem->trigger();
    EXPECT_EQ(changed.count(), 1) << "closing the dialog changes nothing";
}

}  // namespace
