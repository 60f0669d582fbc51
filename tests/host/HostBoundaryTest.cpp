/*
 * Exercises the bridge between the host and the Qt control panel, then two exported functions. A
 * bridge starts without a panel; CreateControlPanel builds one under an owner widget, and OnSize
 * then resizes it. Tests that watch a panel die hold its window in a QPointer, which turns null on
 * destruction, and deliver the DeferredDelete events themselves, because no event loop runs in the
 * test body.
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

#include <memory>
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

TEST(ControlPanelBridge, PanelIsChildOfOwnerAndFollowsOnSize) {
    zem::test::RecordingHost host;
    QWidget owner;
    owner.resize(400, 700);
    // Locals are destroyed in reverse order, so the host and the owner outlive the bridge that
    // points to them.
    CControlPanelDlg bridge;
    bridge.m_pHost = &host;
    bridge.CreateControlPanel(&owner);
    ASSERT_NE(bridge.m_pPanel, nullptr);
    QWidget* panel = bridge.m_pPanel->window();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), &owner);
    // The size differs from the owner's 400 x 700, so the panel must take it from this call.
    bridge.OnSize(0, 320, 640);
    EXPECT_EQ(panel->size(), QSize(320, 640));
}

TEST(ControlPanelBridge, FixedAnswers) {
    CControlPanelDlg bridge;
    EXPECT_EQ(bridge.AddItem(u"Brick", nullptr, 1), 0);
    int objects[] = {1, 2};
    EXPECT_EQ(bridge.ObjectProperties(2, objects), 0);
}

TEST(ControlPanelBridge, DestroyingTheBridgeReleasesThePanel) {
    QWidget owner;
    QPointer<QWidget> panel;
    {
        CControlPanelDlg bridge;
        bridge.CreateControlPanel(&owner);
        panel = bridge.m_pPanel->window();
        ASSERT_TRUE(panel);
    }
    // The owner is still alive, so the panel must go because of the bridge and not through Qt's
    // parent-child deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(panel);
}

// A copy refers to the same panel through its own holder: destroying either copy first leaves the
// other working, and the panel goes with the last copy. Assigning over a bridge releases its panel.
TEST(ControlPanelBridge, CopiesShareThePanelUntilTheLastGoes) {
    for (const bool originalFirst : {true, false}) {
        zem::test::RecordingHost host;
        QWidget owner;
        QPointer<QWidget> panel;
        auto original = std::make_unique<CControlPanelDlg>();
        original->m_pHost = &host;
        original->CreateControlPanel(&owner);
        panel = original->m_pPanel->window();
        auto copy = std::make_unique<CControlPanelDlg>(*original);
        ASSERT_NE(copy->m_pPanel, nullptr);
        EXPECT_NE(copy->m_pPanel, original->m_pPanel);
        EXPECT_EQ(copy->m_pPanel->window(), panel.data());
        EXPECT_EQ(copy->m_pHost, &host);
        std::unique_ptr<CControlPanelDlg>& survivor = originalFirst ? copy : original;
        (originalFirst ? original : copy).reset();
        // Carries out any deletion the first bridge asked for, so the check below cannot pass
        // merely because one is still queued.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(panel) << "original first " << originalFirst;
        EXPECT_EQ(survivor->m_pPanel->window(), panel.data());
        survivor->OnSize(0, 310, 620);
        survivor->Update();
        EXPECT_EQ(panel->size(), QSize(310, 620));
        survivor.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(panel);
    }

    QWidget owner;
    CControlPanelDlg first, second;
    first.CreateControlPanel(&owner);
    second.CreateControlPanel(&owner);
    QPointer<QWidget> replaced = second.m_pPanel->window();
    second = first;
    const CControlPanelDlg& same = second;
    // Self-assignment through an alias: an assignment that let go of its own panel before copying
    // from the source would leave second without one.
    second = same;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(replaced);
    ASSERT_NE(second.m_pPanel, nullptr);
    EXPECT_EQ(second.m_pPanel->window(), first.m_pPanel->window());
}

TEST(Exports, GenGuidWritesLowerCaseGroups) {
    // 32 hex digits, 4 hyphens and the terminator make 37.
    ZChar buffer[37];
    // A character left unwritten stays '#' and fails the match below.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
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
    EXPECT_EQ(buffer[0], u'\0');
    // Too short a buffer gets an empty string; the '#' here shows that no truncated GUID follows
    // the terminator.
    EXPECT_EQ(buffer[1], u'#');
    gGenGuid(nullptr, 37);
}

TEST(Exports, DeleteGenericFormPtrAcceptsNull) {
    gDeleteGenericFormPtr(nullptr);
    auto* holder = new CGenericFormPtr();
    // The function takes ownership, so holder dangles from here on.
    gDeleteGenericFormPtr(holder);
    SUCCEED();
}
