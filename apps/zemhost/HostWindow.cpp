/*
 * Runs the host's main window, which owns the open drawing, the render document filled from it,
 * the services, the control panel and the undo history. A file passes through openPath to
 * installDrawing, which swaps the drawing in and renews what depends on it in a fixed order. Edits
 * change the drawing first and are then reported to noteDrawingChanged, which records an undo
 * step. Unsaved work is found by comparing the drawing's revision with the one last saved, and a
 * timer writes recovery copies on the same basis. Recent files and the window's placement are kept
 * in the user's settings.
 */
#include "HostWindow.h"

#include "kycore/OutputFile.h"

#include "DrawingFile.h"
#include "DrawingLoader.h"
#include "HostServices.h"
#include "ImportProgressDialog.h"
#include "ModelImporter.h"
#include "UnitsDialog.h"
#include "Viewport.h"

#include "host/CControlPanelDlg.h"
#include "shell/Dialogs.h"
#include "shell/StringCatalog.h"

#include "DocumentSync.h"
#include "render/CRaytraceView.h"
#include "render/RenderSettingsExports.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyToolkit.h>

#include <QActionGroup>

#include <algorithm>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QDockWidget>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>

#include <algorithm>

namespace {

// Keeps the entry numbers to one digit, so that the number in updateRecentMenu works as a menu
// key.
constexpr int kMaxRecentFiles = 8;

// The host's own texts come from the string table like the library's, so one language file
// translates both.
QString str(const char16_t* english, int id) { return zem::localString(english, id); }

// QSettings cannot be copied; returning the unnamed object works because it is constructed
// directly in the caller. Each call opens its own object on the same per-user INI file.
QSettings hostSettings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Caldmoor"), QStringLiteral("zemhost"));
}

}  // namespace

HostWindow::HostWindow() : HostWindow(std::make_unique<CControlPanelDlg>()) {}

// The empty Drawing and CKyDoc made here keep the pointers valid while the widgets are built;
// installDrawing at the end replaces both. The history callback captures this and is for later
// undo and redo steps.
HostWindow::HostWindow(std::unique_ptr<CControlPanelDlg> panel)
    : m_drawing(std::make_unique<Drawing>()), m_doc(std::make_unique<CKyDoc>()), m_toolkit(std::make_unique<CKyToolkit>()),
      m_services(std::make_unique<HostServices>(this)), m_panel(std::move(panel)),
      m_history([this](const DrawingSnapshot& s) { return restoreSnapshot(s); }) {
    setObjectName(QStringLiteral("HostWindow"));
    ImportProgressDialog::install();
    m_viewport = new Viewport(this);
    setCentralWidget(m_viewport);
    buildMenus();
    buildStatusBar();
    createControlPanel();
    // UpdateObjectProperties needs the panel to have been created, hence the test of m_pPanel here
    // and in the other places that refresh the panel.
    connect(m_viewport, &Viewport::selectionChanged, this, [this] {
        updateStatus();
        if (m_panel->m_pPanel) m_panel->UpdateObjectProperties();
    });
    connect(m_viewport, &Viewport::promptChanged, this, [this](const QString& prompt) { m_promptLabel->setText(prompt); });
    // An undo step is recorded only when setObjectMaterial reports success, so a drop it turns
    // down leaves the history as it was.
    connect(m_viewport, &Viewport::materialDropped, this, [this](int id, const QString& name) {
        if (m_drawing->setObjectMaterial(id, name)) noteDrawingChanged(tr("Attach material %1").arg(name));
    });
    m_recoveryTimer.setInterval(kRecoveryIntervalMs);
    connect(&m_recoveryTimer, &QTimer::timeout, this, &HostWindow::writeRecoveryCopy);
    m_recoveryTimer.start();
    // Comes after the dock has been created, because restoreState finds docks by their object
    // names and can place only those that exist.
    restoreWindowGeometry();
    // Even the empty start drawing goes through installDrawing, which sets the title, the status
    // bar and the first state of the history. It needs the viewport, menus, labels and panel built
    // above.
    installDrawing(std::make_unique<Drawing>(), QString(), false);
}

// The timer stops first so that no recovery copy is started during teardown, and the render view
// goes while the document is still there.
HostWindow::~HostWindow() {
    m_recoveryTimer.stop();
    m_services->releaseRenderView();
    // The panel goes before the services it calls and the document they describe.
    m_panel.reset();
}

void HostWindow::createControlPanel() {
    m_dock = new QDockWidget(str(u"Zem", 420), this);
    // The saved window state refers to the dock by this name; with another name a stored placement
    // would no longer be found.
    m_dock->setObjectName(QStringLiteral("controlPanelDock"));
    // DockWidgetClosable is left out, so the user can move or float the panel but not close it.
    m_dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_panelHost = new QWidget(m_dock);
    m_panelHost->setObjectName(QStringLiteral("controlPanelHost"));
    m_panelHost->setMinimumWidth(320);
    // Sends the host widget's resize events through eventFilter, which passes the new size on to
    // the panel.
    m_panelHost->installEventFilter(this);
    m_dock->setWidget(m_panelHost);
    addDockWidget(Qt::RightDockWidgetArea, m_dock);

    // The bridge's order: services, panel, its size, then its content.
    m_panel->m_pHost = m_services.get();
    m_panel->CreateControlPanel(static_cast<QWidget*>(m_panelHost));
    // Gives the panel the size its host has now, before Update fills it; later sizes arrive
    // through eventFilter.
    m_panel->OnSize(0, m_panelHost->width(), m_panelHost->height());
    m_panel->Update();
}

void HostWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(str(u"&File", 421));
    file->setObjectName(QStringLiteral("fileMenu"));
    QAction* newModel = file->addAction(str(u"&New from Model...", 422), this, &HostWindow::newFromModel);
    newModel->setObjectName(QStringLiteral("newFromModelAction"));
    newModel->setShortcut(QKeySequence::New);
    QAction* open = file->addAction(str(u"&Open...", 423), this, &HostWindow::openDrawing);
    open->setObjectName(QStringLiteral("openAction"));
    open->setShortcut(QKeySequence::Open);
    QAction* saveAction = file->addAction(str(u"&Save", 424), this, [this] { save(); });
    saveAction->setObjectName(QStringLiteral("saveAction"));
    saveAction->setShortcut(QKeySequence::Save);
    QAction* saveAsAction = file->addAction(str(u"Save &As...", 425), this, &HostWindow::saveDrawingAs);
    saveAsAction->setObjectName(QStringLiteral("saveAsAction"));
    saveAsAction->setShortcut(QKeySequence::SaveAs);
    file->addSeparator();
    m_recentMenu = file->addMenu(str(u"Recent &Files", 426));
    m_recentMenu->setObjectName(QStringLiteral("recentMenu"));
    file->addSeparator();
    // Quitting goes through close and so through closeEvent, with the same question about unsaved
    // changes as the window's close button.
    QAction* quit = file->addAction(str(u"&Quit", 427), this, &QWidget::close);
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcut(QKeySequence::Quit);
    // Needs m_recentMenu, so it can run only after that menu has been made above.
    updateRecentMenu();

    QMenu* edit = menuBar()->addMenu(str(u"&Edit", 503));
    edit->setObjectName(QStringLiteral("editMenu"));
    // Actions made by the stack enable themselves and change their text as undo steps come and go,
    // so nothing else here has to update them.
    QAction* undo = m_history.stack().createUndoAction(this, str(u"&Undo", 504));
    undo->setObjectName(QStringLiteral("undoAction"));
    undo->setShortcuts(QKeySequence::Undo);
    edit->addAction(undo);
    QAction* redo = m_history.stack().createRedoAction(this, str(u"&Redo", 505));
    redo->setObjectName(QStringLiteral("redoAction"));
    redo->setShortcuts(QKeySequence::Redo);
    edit->addAction(redo);
    // Back at the saved state, the drawing is unmodified again.
    connect(&m_history.stack(), &QUndoStack::indexChanged, this, [this] {
        // isModified compares revisions, not contents. Undoing back to the saved step may leave
        // the drawing with another revision than the one saved, so the current revision is taken
        // as the saved one here. This must come before updateTitle, which reads isModified.
        if (m_history.stack().isClean()) m_savedRevision = m_drawing->revision();
        updateTitle();
    });

    QMenu* view = menuBar()->addMenu(str(u"&View", 428));
    view->setObjectName(QStringLiteral("viewMenu"));
    auto* modes = new QActionGroup(this);
    m_shadedAction = view->addAction(str(u"&Shaded", 429), this, [this] { m_viewport->setMode(Viewport::Mode::Shaded); });
    m_shadedAction->setObjectName(QStringLiteral("shadedAction"));
    m_shadedAction->setCheckable(true);
    // Sets the tick only: setChecked emits toggled, while the lambda is connected to triggered, so
    // setMode does not run here.
    m_shadedAction->setChecked(true);
    m_shadedAction->setShortcut(QKeySequence(Qt::Key_F5));
    m_wireframeAction = view->addAction(str(u"&Wireframe", 430), this, [this] { m_viewport->setMode(Viewport::Mode::Wireframe); });
    m_wireframeAction->setObjectName(QStringLiteral("wireframeAction"));
    m_wireframeAction->setCheckable(true);
    m_wireframeAction->setShortcut(QKeySequence(Qt::Key_F6));
    // An action group is exclusive by default, so checking one of the two modes clears the other.
    modes->addAction(m_shadedAction);
    modes->addAction(m_wireframeAction);
    view->addSeparator();
    QAction* fit = view->addAction(str(u"&Fit to Extents", 431), this, [this] { m_viewport->fitToExtents(); });
    fit->setObjectName(QStringLiteral("fitAction"));
    fit->setShortcut(QKeySequence(Qt::Key_F));
    // Reads m_drawing when triggered, so it follows whichever drawing is installed. The stored
    // view is the one saveAs last put there or the one the drawing came with.
    QAction* saved = view->addAction(str(u"Saved &View", 432), this, [this] { m_viewport->setCamera(m_drawing->view()); });
    saved->setObjectName(QStringLiteral("savedViewAction"));

    QMenu* render = menuBar()->addMenu(str(u"&Render", 433));
    render->setObjectName(QStringLiteral("renderMenu"));
    QAction* renderAction = render->addAction(str(u"&Render Viewport", 434), this, &HostWindow::renderViewport);
    renderAction->setObjectName(QStringLiteral("renderViewportAction"));
    renderAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    QAction* current = render->addAction(str(u"&Show Current Rendering", 435), this, &HostWindow::showCurrentRendering);
    current->setObjectName(QStringLiteral("showRenderingAction"));
    render->addSeparator();
    QAction* hybrid = render->addAction(str(u"&Hybrid Properties...", 436), this, &HostWindow::editHybridProperties);
    hybrid->setObjectName(QStringLiteral("hybridPropsAction"));
}

void HostWindow::editHybridProperties() {
    // Confirmed settings belong to the drawing; the next render prepares the document again.
    if (gHybridProps(m_doc.get())) m_services->RefreshDocument(m_doc.get());
}

void HostWindow::buildStatusBar() {
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    m_promptLabel = new QLabel(this);
    m_promptLabel->setObjectName(QStringLiteral("promptLabel"));
    m_selectionLabel = new QLabel(this);
    m_selectionLabel->setObjectName(QStringLiteral("selectionLabel"));
    m_unitsLabel = new QLabel(this);
    m_unitsLabel->setObjectName(QStringLiteral("unitsLabel"));
    // The stretch of 1 gives the prompt the free width. Temporary messages, such as the path tips
    // of the recent files, cover this label for a while but not the permanent ones at the right.
    statusBar()->addWidget(m_promptLabel, 1);
    statusBar()->addPermanentWidget(m_selectionLabel);
    statusBar()->addPermanentWidget(m_unitsLabel);
}

QSize HostWindow::viewportSize() const { return m_viewport->size(); }

// Tests for a difference, not for a higher number: with 7 saved, both 9 and 5 count as modified.
// Moving the camera in the viewport does not count, since the drawing receives that camera only in
// saveAs.
bool HostWindow::isModified() const { return m_drawing->revision() != m_savedRevision; }

// Takes ownership of the drawing and makes it the current one. path is empty for a drawing with no
// file of its own, such as an imported model. The recovery copy is removed while m_path still
// names the outgoing drawing, so that drawing's copy goes and not the new one's.
void HostWindow::installDrawing(std::unique_ptr<Drawing> drawing, const QString& path, bool recovered) {
    if (!recovered) removeRecoveryCopy();
    // The viewport lets go of the old drawing before it is destroyed.
    m_viewport->setDrawing(drawing.get());
    m_drawing = std::move(drawing);
    m_path = path;
    // Setting both revisions also keeps writeRecoveryCopy idle until the drawing changes again.
    m_savedRevision = m_recoveredRevision = m_drawing->revision();
    // A recovered drawing differs from its file until saved.
    if (recovered) m_savedRevision = ~std::uint64_t(0);
    // A fresh document, then the drawing's stored settings; the render view of the old one goes first.
    m_services->releaseRenderView();
    m_doc = std::make_unique<CKyDoc>();
    m_doc->SetName(QFileInfo(path).completeBaseName().toStdU16String());
    // Has to follow the creation of the new document, which would otherwise lack the drawing's
    // stored settings when the panel and the first snapshot read it.
    document_sync::apply(*m_drawing, *m_doc);
    // The folder is empty for a drawing without a file. Passing UTF-16 to the path keeps non-ASCII
    // folder names intact whatever the locale.
    m_toolkit->SetDrawingFolder(path.isEmpty() ? std::filesystem::path()
                                               : std::filesystem::path(QFileInfo(path).absolutePath().toStdU16String()));
    m_services->drawingReplaced();
    m_viewport->setCamera(m_drawing->view());
    // An eye still equal to the default camera's is taken to mean that no view was stored, and the
    // model is fitted instead. An empty drawing has no bounds to fit and keeps the default camera.
    if (m_drawing->view().eye == Camera().eye && !m_drawing->bounds().isEmpty()) m_viewport->fitToExtents();
    if (m_panel->m_pPanel) m_panel->Update();
    // Filling the panel is no change: the history starts from what the panel then shows.
    m_history.reset(snapshot());
    // A recovered drawing is not the saved one, even with every step undone.
    if (recovered) m_history.stack().resetClean();
    updateTitle();
    updateStatus();
}

// Call this after the change has been made: the snapshot taken here is the state that the undo
// step named by what leads to.
void HostWindow::noteDrawingChanged(const QString& what) {
    m_viewport->refresh();
    m_history.record(what, snapshot());
    updateTitle();
    updateStatus();
}

// Uses the render view if there is one and otherwise the values stored in the drawing, so
// recording a step never creates a render view. capturedState, used for saving, does ask for one.
DrawingSnapshot HostWindow::snapshot() {
    Drawing::DocumentState state = document_sync::capture(*m_doc);
    if (const CKyView* view = m_services->existingRenderView()) state.renderView = document_sync::captureView(*view);
    else state.renderView = m_drawing->documentState().renderView;
    return DrawingSnapshot{*m_drawing, std::move(state), *m_doc->Sun()};
}

// Puts back the drawing first, then the document from it, since apply reads the state stored in
// the drawing. With no render view open its values stay in the drawing's stored state. The
// revision is not touched here; the indexChanged handler in buildMenus decides whether the result
// counts as saved.
DrawingSnapshot HostWindow::restoreSnapshot(const DrawingSnapshot& snapshot) {
    m_drawing->restoreFrom(snapshot.drawing);
    m_drawing->storeDocumentState(snapshot.document);
    document_sync::apply(*m_drawing, *m_doc);
    *m_doc->Sun() = snapshot.sun;
    if (CKyView* view = m_services->existingRenderView(); view && snapshot.document.renderView)
        document_sync::applyView(*snapshot.document.renderView, *view);
    m_services->documentRestored();
    m_viewport->refresh();
    // The windows show the state put back.
    if (m_panel->m_pPanel) m_panel->Update();
    updateTitle();
    updateStatus();
    // The parameter hides the method of the same name, hence this->. The state is captured again
    // after the panel update, so the caller gets what the window now holds and not merely the
    // argument back.
    return this->snapshot();
}

void HostWindow::refreshPanelMaterials() {
    if (m_panel->m_pPanel) m_panel->UpdateMaterials();
}

void HostWindow::updateTitle() {
    const QString name = m_path.isEmpty() ? str(u"Untitled", 437) : QFileInfo(m_path).fileName();
    // Qt shows its modified mark at [*] and hides it while the window is unmodified, so a
    // translation of this text has to keep that marker.
    setWindowTitle(str(u"%1[*] - Zem Host", 438).arg(name));
    setWindowModified(isModified());
}

void HostWindow::updateStatus() {
    m_unitsLabel->setText(str(u"Units: %1", 439).arg(drawing_units::displayName(m_drawing->unit())));
    const auto& sel = m_viewport->selection();
    if (sel.empty()) {
        m_selectionLabel->setText(str(u"No selection", 440));
    } else if (sel.size() == 1) {
        const DrawingObject* o = m_drawing->object(*sel.begin());
        // The object can be missing from the drawing although its id is still selected; the text
        // then falls back to a plain count. Passing both values in one arg call keeps a "%2"
        // inside an object's name from being replaced.
        m_selectionLabel->setText(o ? str(u"Selected: %1 (layer %2)", 441).arg(o->name, o->layer) : str(u"1 object selected", 442));
    } else {
        m_selectionLabel->setText(str(u"%1 objects selected", 443).arg(sel.size()));
    }
}

// Passed to the loader as its question about a model's unit. Without user interaction the answer
// is meters; nullopt means the user cancelled the dialog.
std::optional<DrawingUnit> HostWindow::askUnit(const QString& path) {
    if (!m_interactive) return DrawingUnit::Meters;
    UnitsDialog dialog(QFileInfo(path).fileName(), DrawingUnit::Meters, this);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.unit();
}

// Returns false when the user keeps the current drawing or the load fails. The new drawing is
// loaded completely before installDrawing runs, so the current one stays in place until then.
bool HostWindow::openPath(const QString& path) {
    if (!maybeSave()) return false;
    QString error;
    const bool isDrawing = DrawingFile::isDrawingFile(path);
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // A save of this drawing that was killed left its temporary file beside it.
    kycore::sweepStaleTemps(QFile::encodeName(QFileInfo(absolute).absolutePath()).toStdString());
    std::unique_ptr<Drawing> drawing;
    bool recovered = false;
    if (isDrawing) {
        // A recovery copy newer than the drawing means the last session ended with unsaved changes.
        const QString recovery = recoveryPathFor(absolute);
        // Compares file times: with the drawing saved at 10:00, a copy from 10:05 is offered and
        // one from 9:55 is passed over without a question.
        if (QFileInfo::exists(recovery) && QFileInfo(recovery).lastModified() > QFileInfo(absolute).lastModified() &&
            zem::dialogs().question(this, str(u"Zem Host", 444),
                                    str(u"A recovery copy of %1 with unsaved changes exists. Open the recovery copy?", 445)
                                        .arg(QFileInfo(absolute).fileName()))) {
            drawing = DrawingFile::read(recovery, &error);
            recovered = drawing != nullptr;
        }
    }
    // Also reached when the recovery copy was declined or could not be read, so the file itself is
    // then opened.
    if (!drawing) drawing = DrawingLoader::load(path, [this](const QString& p) { return askUnit(p); }, &error);
    if (!drawing) {
        // A load that ends without an error text closes quietly, with no warning shown.
        if (!error.isEmpty()) zem::dialogs().warning(this, str(u"Zem Host", 444), error);
        return false;
    }
    // Must be taken before the drawing is moved into installDrawing, which leaves this pointer
    // null.
    const QStringList unread = drawing->takeUnreadTextures();
    // A model gets an empty path, so the first save asks for a name instead of writing over the
    // model. A recovered drawing gets the path of the original, not of the copy, so saving goes
    // back to the original file.
    installDrawing(std::move(drawing), isDrawing ? absolute : QString(), recovered);
    addRecentFile(absolute);
    reportUnreadTextures(QFileInfo(absolute).fileName(), unread);
    return true;
}

void HostWindow::reportUnreadTextures(const QString& model, const QStringList& unread) {
    if (unread.isEmpty()) return;
    zem::dialogs().warning(this, str(u"Zem Host", 444),
                           str(u"%1 was opened without these textures, which cannot be found or read:\n\n%2", 510)
                               .arg(model, unread.join(QLatin1Char('\n'))));
}

// saveDrawingAs returns nothing, so for an untitled drawing the result is read from isModified: a
// cancelled dialog or failed write leaves changes unsaved. maybeSave relies on this and calls save
// only when there are changes.
bool HostWindow::save() {
    if (m_path.isEmpty()) {
        saveDrawingAs();
        return !isModified();
    }
    return saveAs(m_path);
}

// Stores the camera and document settings in the drawing first, so that the file includes them. If
// writing fails, m_path, the saved revision and the recovery copy are left as they were.
bool HostWindow::saveAs(const QString& path) {
    m_drawing->setView(m_viewport->camera());
    m_drawing->storeDocumentState(capturedState());
    QString error;
    if (!DrawingFile::write(*m_drawing, path, &error)) {
        zem::dialogs().warning(this, str(u"Zem Host", 444), error);
        return false;
    }
    // Must run before m_path changes, because the copy's name is derived from it. After the first
    // save of an untitled drawing, this removes the untitled copy.
    removeRecoveryCopy();
    m_path = QFileInfo(path).absoluteFilePath();
    // Read after setView and storeDocumentState, so any revision change they cause counts as
    // saved.
    m_savedRevision = m_recoveredRevision = m_drawing->revision();
    // Marks the current undo position as the saved one, which the indexChanged handler looks for
    // when the user undoes or redoes back to it.
    m_history.stack().setClean();
    m_toolkit->SetDrawingFolder(std::filesystem::path(QFileInfo(m_path).absolutePath().toStdU16String()));
    addRecentFile(m_path);
    updateTitle();
    return true;
}

Drawing::DocumentState HostWindow::capturedState() {
    Drawing::DocumentState state = document_sync::capture(*m_doc);
    // The render view (made with the stored settings when there is none yet) holds the image
    // size and lens.
    state.renderView = document_sync::captureView(*m_services->GetRenderView());
    return state;
}

// True means the caller may replace or close the drawing: it had no changes, was saved, or the
// user discards them. Cancelling, or a save that fails, gives false.
bool HostWindow::maybeSave() {
    if (!isModified()) return true;
    const QString name = m_path.isEmpty() ? str(u"Untitled", 437) : QFileInfo(m_path).fileName();
    const auto answer = zem::dialogs().message(
        this, QMessageBox::Warning, str(u"Zem Host", 444), str(u"%1 has unsaved changes. Save them?", 446).arg(name),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save) return save();
    return answer == QMessageBox::Discard;
}

QString HostWindow::recoveryPath() const { return recoveryPathFor(m_path); }

QString HostWindow::recoveryFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/zemhost/recovery");
}

// Builds the name from the drawing's base name and a key, for example "house-" plus 12 hex digits
// plus ".zemdrawing". The key is hashed from the whole path, so two files called house in
// different folders get different copies. The hash works on the text of the path, so callers must
// pass the absolute form, as openPath and saveAs ensure.
QString HostWindow::recoveryPathFor(const QString& drawingPath) {
    const QString folder = recoveryFolder();
    QString key, base;
    if (drawingPath.isEmpty()) {
        // The process id keeps the untitled drawings of two running hosts apart.
        key = QStringLiteral("untitled-%1").arg(QCoreApplication::applicationPid());
        base = QStringLiteral("Untitled");
    } else {
        key = QString::fromLatin1(QCryptographicHash::hash(drawingPath.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
        base = QFileInfo(drawingPath).completeBaseName();
    }
    return folder + QLatin1Char('/') + base + QLatin1Char('-') + key + QStringLiteral(".zemdrawing");
}

// Writes nothing when the drawing is unmodified or its current revision already has a copy. False
// therefore means either nothing to do or a failed write.
bool HostWindow::writeRecoveryCopy() {
    if (!isModified() || m_drawing->revision() == m_recoveredRevision) return false;
    const QString path = recoveryPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    m_drawing->storeDocumentState(capturedState());
    // The camera is passed along instead of being set on the drawing, so a timed copy does not
    // change what the Saved View command returns to.
    const bool ok = DrawingFile::write(*m_drawing, path, &error, true, &m_viewport->camera());
    // Left alone after a failure, so the next timer tick tries again.
    if (ok) m_recoveredRevision = m_drawing->revision();
    return ok;
}

// Acts on the copy belonging to the current m_path, so callers that change the path call this
// first. A copy that does not exist is no error; the result is ignored.
void HostWindow::removeRecoveryCopy() {
    if (m_drawing) QFile::remove(recoveryPath());
}

void HostWindow::updateRecentMenu() {
    m_recentMenu->clear();
    const QStringList files = hostSettings().value(QStringLiteral("recentFiles")).toStringList();
    // The labels match the files by position, which the loop relies on.
    const QStringList labels = recentFileLabels(files);
    for (int i = 0; i < files.size(); ++i) {
        const QString f = files[i];
        // "&1 name" to "&8 name": a key for each entry; '&' in a name shows as itself.
        QString label = labels[i];
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // With "R&D.obj" third in the list the text becomes "&3 R&&D.obj". The lambda holds its
        // own copy of the path, since the list is gone by the time the entry is chosen.
        QAction* a = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(label), this, [this, f] { openPath(f); });
        a->setToolTip(QDir::toNativeSeparators(f));
        a->setStatusTip(QDir::toNativeSeparators(f));
    }
    m_recentMenu->setToolTipsVisible(true);
    m_recentMenu->setEnabled(!files.isEmpty());
}

// Returns one label per path, in the same order. For /a/x/house.obj, /b/x/house.obj and
// /c/barn.obj, the folder x alone fits both houses, so the labels become "house.obj (a/x)",
// "house.obj (b/x)" and "barn.obj".
QStringList HostWindow::recentFileLabels(const QStringList& paths) {
    QStringList labels;
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        QStringList sameName;
        for (const QString& other : paths)
            if (other != path && QFileInfo(other).fileName() == name) sameName << other;
        if (sameName.isEmpty()) {
            labels << name;
            continue;
        }
        // As many of the folders above the file as tell it apart from the others of its name.
        const QStringList folders = QFileInfo(path).absolutePath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QString tail;
        // If even the whole folder path fits another entry, the loop ends with that whole path as
        // the tail: /x/house.obj beside /a/x/house.obj is shown with x, the other with a/x.
        for (int n = 1; n <= folders.size(); ++n) {
            tail = folders.mid(folders.size() - n).join(QLatin1Char('/'));
            const bool unique = std::none_of(sameName.begin(), sameName.end(), [&](const QString& other) {
                // The leading slash makes whole folder names match, so the tail x does not fit a
                // folder called box. The second test covers a tail that is already the whole path,
                // as with "C:/x", which has no slash in front.
                return QFileInfo(other).absolutePath().endsWith(QLatin1Char('/') + tail) ||
                       QFileInfo(other).absolutePath() == tail;
            });
            if (unique) break;
        }
        labels << QStringLiteral("%1 (%2)").arg(name, QDir::toNativeSeparators(tail));
    }
    return labels;
}

void HostWindow::addRecentFile(const QString& path) {
    QSettings settings = hostSettings();
    QStringList files = settings.value(QStringLiteral("recentFiles")).toStringList();
    // Removing the path before prepending it moves a known file to the top instead of listing it
    // twice. A new file added to a full list of eight makes nine, and the oldest is dropped.
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kMaxRecentFiles) files.removeLast();
    settings.setValue(QStringLiteral("recentFiles"), files);
    // Rereads the list through a second QSettings object; objects on the same file within one
    // process share their values, so the new entry is seen at once.
    updateRecentMenu();
}

void HostWindow::newFromModel() {
    const QString path = zem::dialogs().openFile(this, str(u"New Drawing from Model", 447), QString(), ModelImporter::fileFilter());
    if (!path.isEmpty()) openPath(path);
}

void HostWindow::openDrawing() {
    const QString filter = DrawingFile::fileFilter() + QStringLiteral(";;") + ModelImporter::fileFilter();
    const QString path = zem::dialogs().openFile(this, str(u"Open Drawing", 448), QFileInfo(m_path).absolutePath(), filter);
    if (!path.isEmpty()) openPath(path);
}

// Suggests a name beside the first model when the drawing has no file yet: /m/house.obj gives
// /m/house.zemdrawing. Cancelling changes nothing.
void HostWindow::saveDrawingAs() {
    QString start = m_path;
    if (start.isEmpty() && !m_drawing->models().empty()) {
        const QFileInfo model(m_drawing->models().front().path);
        start = model.absolutePath() + QLatin1Char('/') + model.completeBaseName() + QStringLiteral(".zemdrawing");
    }
    QString path = zem::dialogs().saveFile(this, str(u"Save Drawing As", 449), start, DrawingFile::fileFilter());
    if (path.isEmpty()) return;
    // Only a name without any suffix is extended: "plan" becomes "plan.zemdrawing", while
    // "plan.v2" stays as typed.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".zemdrawing");
    saveAs(path);
}

void HostWindow::renderViewport() { m_services->renderViewport(); }

void HostWindow::showCurrentRendering() { m_services->showCurrentRendering(); }

void HostWindow::closeEvent(QCloseEvent* event) {
    // While a pick is running the close is refused at once, without the question about unsaved
    // changes.
    if (m_viewport->isPicking() || !maybeSave()) {
        event->ignore();
        return;
    }
    // By now the changes are saved or discarded, so a leftover copy would only bring up the
    // recovery question at the next opening.
    removeRecoveryCopy();
    saveWindowGeometry();
    event->accept();
}

void HostWindow::restoreWindowGeometry() {
    const QSettings settings = hostSettings();
    // Fails on the empty value of a first start, which leads to the default placement below.
    if (restoreGeometry(settings.value(QStringLiteral("window/geometry")).toByteArray())) {
        restoreState(settings.value(QStringLiteral("window/state")).toByteArray());
        return;
    }
    // First start: a large window that leaves room on small or scaled screens.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1400, 900);
    // On an available area of 1280 by 720 this gives 1152 by 612, placed 64 from the left and 27
    // from the top; on a large screen the size stops at 1400 by 860.
    resize(std::min(1400, area.width() * 9 / 10), std::min(860, area.height() * 85 / 100));
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 4);
}

void HostWindow::saveWindowGeometry() {
    QSettings settings = hostSettings();
    settings.setValue(QStringLiteral("window/geometry"), saveGeometry());
    settings.setValue(QStringLiteral("window/state"), saveState());
}

// Passes the new size to the panel and still lets the event reach the widget through the base
// class. The test of m_panel matters because the destructor resets the panel while the host widget
// still exists.
bool HostWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_panelHost && event->type() == QEvent::Resize && m_panel) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        m_panel->OnSize(0, resize->size().width(), resize->size().height());
    }
    return QMainWindow::eventFilter(watched, event);
}
