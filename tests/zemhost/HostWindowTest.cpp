// The main window: panel, menus, asking before discarding, refusing broken files, recovery copies.
#include "WindowFixture.h"

#include "kycore/OutputFile.h"

#include "DrawingFile.h"
#include "shell/ControlPanelForm.h"

#include "support/ModalDriver.h"

#include <QComboBox>
#include <QDir>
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

// Everything is looked up by object name, so renaming an object in the window breaks this test
// while rewording a visible text doesn't. The ASSERT lines guard the pointers that later lines
// dereference; the EXPECT lines let the remaining checks run on.
TEST_F(HostWindowTest, ShowsTheControlPanelDockedRightAfterTheBridgeOrder) {
    auto* dock = window->findChild<QDockWidget*>(QStringLiteral("controlPanelDock"));
    ASSERT_TRUE(dock);
    EXPECT_EQ(window->dockWidgetArea(dock), Qt::RightDockWidgetArea);
    EXPECT_TRUE(dock->isVisible());
    auto* panel = dock->findChild<ControlPanelForm*>();
    ASSERT_TRUE(panel) << "the panel is a child of the host's container";
    // The panel must hold the very services object this window hands out, so the pointers
    // themselves are compared.
    EXPECT_EQ(window->controlPanel()->m_pHost, window->services());
    // front() has no defined result on an empty container, hence the ASSERT before it. Only the
    // first recorded call is fixed; what the bridge is told afterwards is left open.
    ASSERT_FALSE(m_bridge->calls.empty());
    EXPECT_EQ(m_bridge->calls.front(), "Update");
    for (const char* menu : {"fileMenu", "viewMenu", "renderMenu"}) EXPECT_TRUE(window->findChild<QMenu*>(QString::fromLatin1(menu))) << menu;
    for (const char* action : {"newFromModelAction", "openAction", "saveAction", "saveAsAction", "quitAction", "shadedAction",
                               "wireframeAction", "fitAction", "renderViewportAction", "showRenderingAction"})
        EXPECT_TRUE(window->findChild<QAction*>(QString::fromLatin1(action))) << action;
}

// Two windows live one after the other. The first finds no stored geometry and must fit the screen
// by itself; it is then resized, closed and destroyed at the end of its block, and the second must
// come up at 820 x 560. This works only if the size is stored by the time the first window is gone
// and read when the second is constructed.
TEST_F(HostWindowTest, TheFirstWindowFitsTheScreenAndLaterOnesOpenAsLeft) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    {
        HostWindow first(std::make_unique<RecordingBridge>());
        EXPECT_LE(first.width(), area.width());
        EXPECT_LE(first.height(), area.height());
        // geometry() leaves out the window frame, so this checks position and client area
        // together, which the two size checks above can't do.
        EXPECT_TRUE(area.contains(first.geometry())) << "no settings yet: the default size";
        first.show();
        first.resize(820, 560);
        first.move(area.left() + 20, area.top() + 30);
        // Showing, resizing and moving can leave events pending; they are delivered here so that
        // the window closes with its final size.
        QCoreApplication::processEvents();
        EXPECT_TRUE(first.close());
    }
    HostWindow second(std::make_unique<RecordingBridge>());
    // Checked before show() as well as after it: the constructor must already restore the size,
    // and the layout pass that showing brings must not change it again.
    EXPECT_EQ(second.size(), QSize(820, 560));
    second.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(second.size(), QSize(820, 560));
    EXPECT_TRUE(second.close());
}

// Both labels are read directly after the call that should change them, with no events processed
// by the test in between. An update that waited for the event loop would therefore fail here.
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
    // drawing() returns a reference, so its address identifies the object. The same address after
    // a refused open means that the drawing was never swapped out, not merely that an equal one
    // took its place.
    const Drawing* before = &window->drawing();
    window->drawing().setFog(true);
    // The fog flag is set on the drawing itself, past the window's own actions, so the window is
    // told separately before its modified state is checked.
    window->noteDrawingChanged();
    ASSERT_TRUE(window->isModified());
    // Qt replaces the [*] in a title with an asterisk only while the window is marked modified,
    // and windowTitle() returns the raw text. Without the placeholder the user would see no mark
    // for unsaved changes.
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("[*]")));

    // The answer is queued before the call, because openPath puts its question and acts on the
    // reply before it returns.
    dialogs.buttons.push_back(QMessageBox::Cancel);
    EXPECT_FALSE(window->openPath(writeBoxObj(folder)));
    EXPECT_EQ(dialogs.count("message"), 1);
    EXPECT_EQ(&window->drawing(), before) << "cancel keeps the drawing";
    EXPECT_TRUE(window->drawing().fog());

    // The same box model is opened again, so the fog flag is what tells the fresh drawing from the
    // old one: it was true before and must be false now. The new drawing also starts out
    // unmodified.
    dialogs.buttons.push_back(QMessageBox::Discard);
    EXPECT_TRUE(window->openPath(writeBoxObj(folder)));
    EXPECT_FALSE(window->drawing().fog());
    EXPECT_FALSE(window->isModified());
}

TEST_F(HostWindowTest, ABrokenDrawingIsRefusedAndTheOpenOneStays) {
    openBoxes();
    // The object count is taken before the failed open, as a half-finished load could keep the
    // window usable and still lose or add objects.
    const std::size_t objects = window->drawing().objects().size();
    const QString broken = folder + QStringLiteral("/broken.zemdrawing");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Two things are wrong with this text: the outer brace is never closed, so it isn't valid
        // JSON, and the model's path is a number instead of a string.
        f.write("{\"format\": \"ZemDrawing\", \"version\": 1, \"units\": \"m\", \"models\": [{\"path\": 5}]");
    }
    EXPECT_FALSE(window->openPath(broken));
    // An ASSERT, since asked.back() below needs at least one recorded message.
    ASSERT_EQ(dialogs.count("message"), 1);
    EXPECT_EQ(dialogs.asked.back().icon, QMessageBox::Warning);
    EXPECT_TRUE(dialogs.asked.back().text.contains(QStringLiteral("broken.zemdrawing"))) << dialogs.asked.back().text.toStdString();
    EXPECT_EQ(window->drawing().objects().size(), objects);
    // Reading the end of the file back shows that the refusal neither truncated nor rewrote it.
    // The user may still want to repair such a file by hand.
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().endsWith("{\"path\": 5}]")) << "the refused file is left as it was";
}

TEST_F(HostWindowTest, OpeningADrawingSweepsTheTemporaryFileOfAKilledSave) {
    // A save killed half way leaves its temporary file beside the drawing; the next opening of a
    // drawing there removes it, and only it.
    openBoxes();
    const QString path = folder + QStringLiteral("/saved.zemdrawing");
    ASSERT_TRUE(window->saveAs(path));
    // The temporary file is made by a child process, which has ended by the time the drawing is
    // opened. Waiting for the child also guarantees that the file exists before it is counted.
    const pid_t killed = ::fork();
    if (killed == 0) {
        std::filesystem::path temp;
        // The file name is converted with encodeName to the bytes the file system uses. The _exit
        // that follows skips destructors and exit handlers, so the child neither tears down its
        // copy of the window and of Qt nor runs a cleanup that could delete the file.
        kycore::createTempBeside(QFile::encodeName(path).toStdString(), temp);
        ::_exit(0); // as if killed: the temporary file stays
    }
    ::waitpid(killed, nullptr, 0);
    // Counts the names in the folder that isTempName recognises. QDir leaves out hidden files
    // unless asked, so without QDir::Hidden a temporary file with a leading dot would go uncounted
    // and the check for zero would prove nothing.
    const auto temporaries = [&] {
        int n = 0;
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            n += kycore::isTempName(name.toStdString()) ? 1 : 0;
        return n;
    };
    // One file must be there first; otherwise the zero after the open would also hold if the child
    // had never created anything.
    ASSERT_EQ(temporaries(), 1);
    ASSERT_TRUE(window->openPath(path));
    EXPECT_EQ(temporaries(), 0);
    EXPECT_TRUE(QFile::exists(path));
}

// Follows a drawing through its whole life: changed while untitled, copied for recovery, saved
// under a name, changed again, lost with its window, and recovered by a new window. Each stage
// relies on the files the one before it left in the folder.
TEST_F(HostWindowTest, SaveThenReopenAndRecoveryCopies) {
    openBoxes();
    window->drawing().setGroundPlane(true);
    window->noteDrawingChanged();
    EXPECT_TRUE(window->writeRecoveryCopy());
    // Kept in a variable because recoveryPath() is asked again after the save, when the drawing
    // has a name. The check that saving removed the copy needs the path from before.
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
    // Destroying the window skips close(), so no question about unsaved changes is put and the
    // recovery copy stays on disk.
    window.reset();  // without closing: as if the program had died
    {
        QFile copy(recovery);
        ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
        // The copy is dated a minute ahead so that it is clearly newer than the drawing. Both
        // files were written within moments of each other, and a coarse file clock could give them
        // the same time. setFileTime needs the file to be open, hence the QFile.
        copy.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    }

    window = std::make_unique<HostWindow>();
    window->setInteractive(false);
    // Yes answers the offer to use the recovery copy; the single message counted below is that
    // offer.
    dialogs.buttons.push_back(QMessageBox::Yes);
    ASSERT_TRUE(window->openPath(path));
    EXPECT_EQ(dialogs.count("message"), 1);
    EXPECT_TRUE(window->drawing().fog()) << "the recovered change is back";
    // The ground plane was set before the save and the fog after it, so both together show that
    // the copy holds the complete drawing and not just the latest change.
    EXPECT_TRUE(window->drawing().groundPlane());
    EXPECT_TRUE(window->isModified()) << "a recovered drawing still needs saving";
}

TEST_F(HostWindowTest, AModelWithoutAUnitAsksForOne) {
    window->setInteractive(true);
    // The dialog blocks inside openPath, so the code that will operate it has to be set up
    // beforehand. An ASSERT inside the lambda leaves only the lambda, and the test goes on to the
    // unit check.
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
    // The first import left a drawing open in the window, and that drawing must survive the
    // cancelled second one, as its address shows.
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
        // The header breaks off before its version number and its end_header line.
        f.write("ply\nformat ascii");
    }
    QString label;
    // openPath doesn't return until the import is over, so the timer can fire only if the window
    // processes events during the read. An empty label afterwards would mean that it never did, or
    // that no progress bar was seen.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The progress dialog is created inside openPath and the test holds no pointer to it, so
        // every tick searches the top-level widgets by type, visibility and object name.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<QProgressDialog*>(w);
            if (!progress || !progress->isVisible() || progress->objectName() != QLatin1String("importProgress")) continue;
            // The text is copied before the click, because cancelling may take the dialog away.
            // Until then each tick finds the dialog anew, so no pointer is kept between ticks.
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

// After an import, the textures that could not be found or read are listed in one message; the
// one named in another case is found and coloured the material.
TEST_F(HostWindowTest, TexturesThatCannotBeFoundAreListedInOneMessage) {
    const QString model = writeMappedObj(folder, {QStringLiteral("Painted"), QStringLiteral("Painted"), QStringLiteral("Painted"),
                                                  QStringLiteral("Stone"), QStringLiteral("Stone"), QStringLiteral("Stone")});
    // The import succeeds in spite of the bad pictures: they cost a warning, not the model.
    ASSERT_TRUE(window->openPath(model));
    ASSERT_EQ(dialogs.count("message"), 1);
    const QString text = dialogs.asked.back().text;
    EXPECT_EQ(dialogs.asked.back().icon, QMessageBox::Warning);
    EXPECT_TRUE(text.contains(QStringLiteral("box.obj"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("missing.jpg (not found)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("broken.png (cannot be read)"))) << text.toStdString();
    // The model names this picture in another case than the file on disk has. It was found, so it
    // must not turn up among the missing ones.
    EXPECT_FALSE(text.contains(QStringLiteral("Paint.PNG"))) << text.toStdString();
    const DrawingMaterial* painted = window->drawing().material(QStringLiteral("Painted"));
    ASSERT_TRUE(painted);
    ASSERT_TRUE(painted->ky);
    EXPECT_TRUE(painted->ky->HasImage(0)) << "the picture found in another case colours the material";
    // Taking the list empties it, and the window already took it to build the message. A list
    // still filled here would be reported a second time.
    EXPECT_EQ(window->drawing().takeUnreadTextures(), QStringList()) << "reported once";
}

TEST_F(HostWindowTest, RecentFilesShowTheirPathAndTellIdenticalNamesApart) {
    // A name that occurs once stays bare. Equal names get as many parent folders as it takes to
    // tell them apart: a and b differ at once, but site and site don't, so the third case goes up
    // to x/site and y/site. In the last case /site has nothing above it, so one label stops at
    // site while the other grows to y/site. Labels keep the order of the paths.
    const struct {
        QStringList paths;
        QStringList labels;
    } cases[] = {
        {{"/p/Courtyard.zemdrawing", "/p/Room.zemdrawing"}, {"Courtyard.zemdrawing", "Room.zemdrawing"}},
        {{"/home/a/Courtyard.zemdrawing", "/home/b/Courtyard.zemdrawing", "/home/b/Room.zemdrawing"},
         {"Courtyard.zemdrawing (a)", "Courtyard.zemdrawing (b)", "Room.zemdrawing"}},
        {{"/x/site/Courtyard.zemdrawing", "/y/site/Courtyard.zemdrawing"},
         {"Courtyard.zemdrawing (x/site)", "Courtyard.zemdrawing (y/site)"}},
        {{"/site/Courtyard.zemdrawing", "/y/site/Courtyard.zemdrawing"},
         {"Courtyard.zemdrawing (site)", "Courtyard.zemdrawing (y/site)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(HostWindow::recentFileLabels(c.paths), c.labels) << c.labels.join(", ").toStdString();

    // Through the menu: two saved drawings of the same name.
    openBoxes();
    // Both folders end in site, so the menu has to show one more level, old or new, as in the
    // third case above.
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("old/site")) && QDir(folder).mkpath(QStringLiteral("new/site")));
    const QString older = folder + QStringLiteral("/old/site/Courtyard.zemdrawing");
    const QString newer = folder + QStringLiteral("/new/site/Courtyard.zemdrawing");
    ASSERT_TRUE(window->saveAs(older));
    // Saved last, so it must be listed first.
    ASSERT_TRUE(window->saveAs(newer));
    auto* menu = window->findChild<QMenu*>(QStringLiteral("recentMenu"));
    ASSERT_TRUE(menu);
    const QList<QAction*> entries = menu->actions();
    // At least two rather than exactly two, as the menu may hold other entries below the files.
    ASSERT_GE(entries.size(), 2);
    // The ampersand makes the digit a keyboard mnemonic; it is part of text() though the menu
    // doesn't show it as such.
    EXPECT_EQ(entries[0]->text(), QStringLiteral("&1 Courtyard.zemdrawing (new/site)"));
    EXPECT_EQ(entries[1]->text(), QStringLiteral("&2 Courtyard.zemdrawing (old/site)"));
    EXPECT_EQ(entries[0]->toolTip(), QDir::toNativeSeparators(QFileInfo(newer).absoluteFilePath()));
    EXPECT_EQ(entries[1]->toolTip(), QDir::toNativeSeparators(QFileInfo(older).absoluteFilePath()));
    // QMenu doesn't show the tool tips of its actions unless told to, so without this setting the
    // full paths would be set but never seen.
    EXPECT_TRUE(menu->toolTipsVisible());
}
