// The main window: panel, menus, asking before discarding, refusing broken files, recovery copies.
#include "WindowFixture.h"

#include "DrawingFile.h"
#include "shell/ControlPanelForm.h"

#include "support/ModalDriver.h"

#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

using namespace zemhost_test;

using HostWindowTest = WindowTest;

TEST_F(HostWindowTest, ShowsTheControlPanelDockedRightAfterTheBridgeOrder) {
    auto* dock = window->findChild<QDockWidget*>(QStringLiteral("controlPanelDock"));
    ASSERT_TRUE(dock);
    EXPECT_EQ(window->dockWidgetArea(dock), Qt::RightDockWidgetArea);
    EXPECT_TRUE(dock->isVisible());
    auto* panel = dock->findChild<ControlPanelForm*>();
    ASSERT_TRUE(panel) << "the panel is a child of the host's container";
    EXPECT_EQ(window->controlPanel()->m_pHost, window->services());
    ASSERT_FALSE(m_bridge->calls.empty());
    EXPECT_EQ(m_bridge->calls.front(), "Update");
    for (const char* menu : {"fileMenu", "viewMenu", "renderMenu"}) EXPECT_TRUE(window->findChild<QMenu*>(QString::fromLatin1(menu))) << menu;
    for (const char* action : {"newFromModelAction", "openAction", "saveAction", "saveAsAction", "quitAction", "shadedAction",
                               "wireframeAction", "fitAction", "renderViewportAction", "showRenderingAction"})
        EXPECT_TRUE(window->findChild<QAction*>(QString::fromLatin1(action))) << action;
}

TEST_F(HostWindowTest, TheFirstWindowFitsTheScreenAndLaterOnesOpenAsLeft) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    {
        HostWindow first(std::make_unique<RecordingBridge>());
        EXPECT_LE(first.width(), area.width());
        EXPECT_LE(first.height(), area.height());
        EXPECT_TRUE(area.contains(first.geometry())) << "no settings yet: the default size";
        first.show();
        first.resize(820, 560);
        first.move(area.left() + 20, area.top() + 30);
        QCoreApplication::processEvents();
        EXPECT_TRUE(first.close());
    }
    HostWindow second(std::make_unique<RecordingBridge>());
    EXPECT_EQ(second.size(), QSize(820, 560));
    second.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(second.size(), QSize(820, 560));
    EXPECT_TRUE(second.close());
}

TEST_F(HostWindowTest, StatusBarShowsUnitAndSelection) {
    openBoxes();
    auto* units = window->findChild<QLabel*>(QStringLiteral("unitsLabel"));
    auto* selection = window->findChild<QLabel*>(QStringLiteral("selectionLabel"));
    ASSERT_TRUE(units && selection);
    EXPECT_TRUE(units->text().contains(QStringLiteral("Metres"))) << units->text().toStdString();
    window->viewport()->setSelection({objectNamed("CubeA")});
    EXPECT_TRUE(selection->text().contains(QStringLiteral("CubeA"))) << selection->text().toStdString();
}

TEST_F(HostWindowTest, AsksBeforeDiscardingUnsavedChanges) {
    openBoxes();
    const Drawing* before = &window->drawing();
    window->drawing().setFog(true);
    window->noteDrawingChanged();
    ASSERT_TRUE(window->isModified());
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("[*]")));

    dialogs.buttons.push_back(QMessageBox::Cancel);
    EXPECT_FALSE(window->openPath(writeBoxObj(folder)));
    EXPECT_EQ(dialogs.count("message"), 1);
    EXPECT_EQ(&window->drawing(), before) << "cancel keeps the drawing";
    EXPECT_TRUE(window->drawing().fog());

    dialogs.buttons.push_back(QMessageBox::Discard);
    EXPECT_TRUE(window->openPath(writeBoxObj(folder)));
    EXPECT_FALSE(window->drawing().fog());
    EXPECT_FALSE(window->isModified());
}

TEST_F(HostWindowTest, ABrokenDrawingIsRefusedAndTheOpenOneStays) {
    openBoxes();
    const std::size_t objects = window->drawing().objects().size();
    const QString broken = folder + QStringLiteral("/broken.zemdrawing");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"format\": \"ZemDrawing\", \"version\": 1, \"units\": \"m\", \"models\": [{\"path\": 5}]");
    }
    EXPECT_FALSE(window->openPath(broken));
    ASSERT_EQ(dialogs.count("message"), 1);
    EXPECT_EQ(dialogs.asked.back().icon, QMessageBox::Warning);
    EXPECT_TRUE(dialogs.asked.back().text.contains(QStringLiteral("broken.zemdrawing"))) << dialogs.asked.back().text.toStdString();
    EXPECT_EQ(window->drawing().objects().size(), objects);
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().endsWith("{\"path\": 5}]")) << "the refused file is left as it was";
}

TEST_F(HostWindowTest, SaveThenReopenAndRecoveryCopies) {
    openBoxes();
    window->drawing().setGroundPlane(true);
    window->noteDrawingChanged();
    EXPECT_TRUE(window->writeRecoveryCopy());
    const QString untitledRecovery = window->recoveryPath();
    EXPECT_TRUE(QFile::exists(untitledRecovery));
    EXPECT_FALSE(window->writeRecoveryCopy()) << "nothing new to write";

    const QString path = folder + QStringLiteral("/saved.zemdrawing");
    ASSERT_TRUE(window->saveAs(path));
    EXPECT_FALSE(window->isModified());
    EXPECT_FALSE(QFile::exists(untitledRecovery)) << "saving removes the recovery copy";
    EXPECT_EQ(window->drawingPath(), QFileInfo(path).absoluteFilePath());

    // A change, a recovery copy, and a crash: the next open offers the copy.
    window->drawing().setFog(true);
    window->noteDrawingChanged();
    ASSERT_TRUE(window->writeRecoveryCopy());
    const QString recovery = window->recoveryPath();
    window.reset();  // without closing: as if the program had died
    {
        QFile copy(recovery);
        ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
        copy.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    }

    window = std::make_unique<HostWindow>();
    window->setInteractive(false);
    dialogs.buttons.push_back(QMessageBox::Yes);
    ASSERT_TRUE(window->openPath(path));
    EXPECT_EQ(dialogs.count("message"), 1);
    EXPECT_TRUE(window->drawing().fog()) << "the recovered change is back";
    EXPECT_TRUE(window->drawing().groundPlane());
    EXPECT_TRUE(window->isModified()) << "a recovered drawing still needs saving";
}

TEST_F(HostWindowTest, AModelWithoutAUnitAsksForOne) {
    window->setInteractive(true);
    zem::test::acceptWhenModal([](QDialog* d) {
        auto* units = d->findChild<QComboBox*>(QStringLiteral("units"));
        ASSERT_TRUE(units);
        units->setCurrentIndex(units->findText(QStringLiteral("Inches")));
    }, QStringLiteral("UnitsDialog"));
    ASSERT_TRUE(window->openPath(writeBoxObj(folder)));
    EXPECT_EQ(window->drawing().unit(), DrawingUnit::Inches);
    // Cancelling the question abandons the import.
    zem::test::whenModal([](QDialog* d) { d->reject(); }, QStringLiteral("UnitsDialog"));
    const Drawing* before = &window->drawing();
    EXPECT_FALSE(window->openPath(writeBoxObj(folder, QStringLiteral("other"))));
    EXPECT_EQ(&window->drawing(), before);
    EXPECT_EQ(dialogs.count("message"), 0) << "a cancelled question is no error";
}

// A model that makes the reader spin: the window keeps handling events (the timer below runs
// while the file is read), a progress bar with Cancel appears, and Cancel ends the import with
// no message and the open drawing kept.
TEST_F(HostWindowTest, AnImportShowsProgressAndCancelKeepsTheDrawing) {
    openBoxes();
    const Drawing* before = &window->drawing();
    const std::size_t objects = before->objects().size();
    const QString spins = folder + QStringLiteral("/spins.ply");
    {
        QFile f(spins);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ply\nformat ascii");
    }
    QString label;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<QProgressDialog*>(w);
            if (!progress || !progress->isVisible() || progress->objectName() != QLatin1String("importProgress")) continue;
            label = progress->labelText();
            if (auto* cancel = progress->findChild<QPushButton*>()) cancel->click();
        }
    });
    poll.start();
    EXPECT_FALSE(window->openPath(spins));
    poll.stop();
    EXPECT_TRUE(label.contains(QStringLiteral("spins.ply"))) << label.toStdString();
    EXPECT_EQ(dialogs.count("message"), 0) << "a cancelled import is no error";
    EXPECT_EQ(&window->drawing(), before);
    EXPECT_EQ(window->drawing().objects().size(), objects);
}
