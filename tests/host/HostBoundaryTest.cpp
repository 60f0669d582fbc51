/*
 * Checks the calls a host makes into the control panel bridge and the exported functions. The
 * bridge must bear calls before its panel exists, size the panel on request and take it down when
 * it is destroyed itself. The exported functions must cope with null pointers and short buffers.
 */
#include "support/RecordingHost.h"

#include "host/CControlPanelDlg.h"
#include "host/Exports.h"
#include "host/FormPtr.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

TEST(ControlPanelBridge, CallsBeforeCreateAreHarmless) {
    CControlPanelDlg bridge;
    bridge.OnSize(0, 300, 600);
    bridge.Update();
    bridge.UpdateMaterials();
    bridge.SelectLight(3, 1);
    bridge.CloseForm(nullptr);
    bridge.ShowForm(nullptr);
    EXPECT_EQ(bridge.m_pPanel, nullptr);
}

// The owner is 400 x 700 and OnSize gets 320 x 640, so the final size can only come from the
// OnSize call, not from the owner.
TEST(ControlPanelBridge, PanelIsChildOfOwnerAndFollowsOnSize) {
    zem::test::RecordingHost host;
    QWidget owner;
    owner.resize(400, 700);
    CControlPanelDlg bridge;
    bridge.m_pHost = &host;
    bridge.CreateControlPanel(&owner);
    ASSERT_NE(bridge.m_pPanel, nullptr);
    QWidget* panel = bridge.m_pPanel->window();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), &owner);
    bridge.OnSize(0, 320, 640);
    EXPECT_EQ(panel->size(), QSize(320, 640));
}

TEST(ControlPanelBridge, FixedAnswers) {
    CControlPanelDlg bridge;
    EXPECT_EQ(bridge.AddItem(u"Brick", nullptr, 1), 0);
    int objects[] = {1, 2};
    EXPECT_EQ(bridge.ObjectProperties(2, objects), 0);
}

// The owner outlives the bridge, so the panel's end cannot be put down to its parent. The flush
// comes first because the release may only have posted the deletion.
TEST(ControlPanelBridge, DestroyingTheBridgeReleasesThePanel) {
    QWidget owner;
    QPointer<QWidget> panel;
    {
        CControlPanelDlg bridge;
        bridge.CreateControlPanel(&owner);
        panel = bridge.m_pPanel->window();
        ASSERT_TRUE(panel);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(panel);
}

TEST(Exports, GenGuidWritesLowerCaseGroups) {
    ZChar buffer[37];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // 32 digits and four hyphens make 36 characters; the terminator takes the 37th.
    gGenGuid(buffer, 37);
    const QString guid = QString::fromUtf16(buffer);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(guid)
                    .hasMatch())
        << guid.toStdString();
    ZChar other[37];
    gGenGuid(other, 37);
    EXPECT_NE(QString::fromUtf16(other), guid);
}

TEST(Exports, GenGuidRefusesShortBuffers) {
    ZChar buffer[20];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    gGenGuid(buffer, 20);
    // Only a terminator is written: the caller reads an empty string, and the filler behind it
    // shows that no partial text was left.
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(buffer[1], u'#');
    gGenGuid(nullptr, 37);
}

TEST(Exports, DeleteGenericFormPtrAcceptsNull) {
    gDeleteGenericFormPtr(nullptr);
    auto* holder = new CGenericFormPtr();
    // The holder is handed over for deletion, so the test must not delete it again.
    gDeleteGenericFormPtr(holder);
    SUCCEED();
}
