// A host window on a small drawing, shown offscreen, for window and service tests.
#pragma once

#include "Fixtures.h"
#include "HostServices.h"
#include "HostWindow.h"
#include "Viewport.h"

#include "host/CControlPanelDlg.h"
#include "support/ScriptedDialogs.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zemhost_test {

// The real bridge, recording what the host pushes into it.
class RecordingBridge : public CControlPanelDlg {
public:
    std::vector<std::string> calls;
    void Update() override {
        calls.push_back("Update");
        CControlPanelDlg::Update();
    }
    int AddLightingScheme(const ZChar* pName) override {
        calls.push_back("AddLightingScheme " + QString::fromUtf16(pName).toStdString());
        return CControlPanelDlg::AddLightingScheme(pName);
    }
    void AddLight(const CKyLight* pLight, int Id) override {
        calls.push_back("AddLight " + std::to_string(Id));
        CControlPanelDlg::AddLight(pLight, Id);
    }
    void UpdateLayers() override {
        calls.push_back("UpdateLayers");
        CControlPanelDlg::UpdateLayers();
    }
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto bridge = std::make_unique<RecordingBridge>();
        m_bridge = bridge.get();
        window = std::make_unique<HostWindow>(std::move(bridge));
        window->setInteractive(false);
        window->resize(1000, 700);
        window->show();
        folder = tempFolder();
    }
    void TearDown() override {
        // Nothing is asked on the way out.
        window->drawing().touch();
        dialogs.buttons.push_back(QMessageBox::Discard);
        window->close();
        window.reset();
    }

    // Opens a drawing of the two boxes of writeTwoBoxes ("CubeA" and "CubeB").
    void openBoxes() {
        const QString path = writeTwoBoxes(folder, "obj", "obj");
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(window->openPath(path));
        window->viewport()->fitToExtents();
        window->viewport()->renderNow();
    }

    // A pixel where the viewport shows the object.
    QPoint pixelOf(int objectId) {
        Viewport* v = window->viewport();
        v->renderNow();
        for (int y = 5; y < v->height(); y += 3)
            for (int x = 5; x < v->width(); x += 3)
                if (v->objectAt({x, y}) == objectId) return {x, y};
        ADD_FAILURE() << "object " << objectId << " is not visible";
        return {};
    }

    int objectNamed(const char* name) {
        for (const DrawingObject& o : window->drawing().objects())
            if (o.name == QString::fromLatin1(name)) return o.id;
        ADD_FAILURE() << "no object " << name;
        return 0;
    }

    // Runs the steps from the event loop while the service under test waits in its pick.
    static void during(std::function<void()> steps) { QTimer::singleShot(0, std::move(steps)); }

    void click(const QPoint& at) { QTest::mouseClick(window->viewport(), Qt::LeftButton, {}, at); }
    void key(Qt::Key k) { QTest::keyClick(window->viewport(), k); }

    HostServices& host() { return *window->services(); }

    zem::test::ScriptedDialogs dialogs;
    std::unique_ptr<HostWindow> window;
    RecordingBridge* m_bridge = nullptr;
    QString folder;
};

}  // namespace zemhost_test
