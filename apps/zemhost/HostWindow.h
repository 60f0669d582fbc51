// The host application's main window: the drawing's viewport in the middle, the product's control
// panel docked on the right, menus File / View / Render and a status bar with the drawing's unit
// and the selection. It owns the drawing, the render document, the host services and the
// control-panel bridge. UI thread only.
#pragma once

#include "Drawing.h"
#include "UndoHistory.h"

#include <QMainWindow>
#include <QTimer>
#include <memory>

class CControlPanelDlg;
class CKyDoc;
class CKyToolkit;
class HostServices;
class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class Viewport;

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    HostWindow();
    // With the control-panel bridge to use (a bridge of a derived class, in tests).
    explicit HostWindow(std::unique_ptr<CControlPanelDlg> panel);
    ~HostWindow() override;

    Drawing& drawing() { return *m_drawing; }
    const Drawing& drawing() const { return *m_drawing; }
    CKyDoc* document() const { return m_doc.get(); }
    CKyToolkit* toolkit() const { return m_toolkit.get(); }
    HostServices* services() const { return m_services.get(); }
    CControlPanelDlg* controlPanel() const { return m_panel.get(); }
    Viewport* viewport() const { return m_viewport; }
    QSize viewportSize() const;

    // The drawing file's path; empty for a drawing not saved yet.
    const QString& drawingPath() const { return m_path; }
    bool isModified() const;

    // Opens a drawing file or a model file in place of the current drawing, asking first when
    // the current one has unsaved changes. False (and nothing changed) when refused or cancelled.
    bool openPath(const QString& path);
    // Tells in one message which textures of the model just opened or added could not be found
    // or read; nothing when the list is empty.
    void reportUnreadTextures(const QString& model, const QStringList& unread);
    bool save();
    bool saveAs(const QString& path);
    // Asks whether to save unsaved changes; false when the user cancelled.
    bool maybeSave();
    // The render document's and render view's settings as the drawing saves them.
    Drawing::DocumentState capturedState();
    // Render > Hybrid Properties: the hybrid engine's settings of the drawing's document.
    void editHybridProperties();

    // Every change made to the drawing ends here: the viewport, title and panel follow, and the
    // change becomes one undo step named `what` (named after what differs when empty).
    void noteDrawingChanged(const QString& what = QString());
    QUndoStack& undoStack() { return m_history.stack(); }
    // The drawing and the render document's settings as they are now.
    DrawingSnapshot snapshot();
    // The panel's lists of materials and layers, rebuilt.
    void refreshPanelMaterials();

    // Where the recovery copy of the current drawing is written.
    QString recoveryPath() const;
    static QString recoveryPathFor(const QString& drawingPath);
    // The folder of the recovery copies.
    static QString recoveryFolder();
    // Writes the recovery copy now if there are unsaved changes; true when written.
    bool writeRecoveryCopy();
    // Interval of the periodic recovery copy.
    static constexpr int kRecoveryIntervalMs = 120000;

    // The entries of File > Recent Files: the file's name, and for names that occur more than
    // once the folders that tell them apart ("Courtyard.zemdrawing (site/old)").
    static QStringList recentFileLabels(const QStringList& paths);

    // Whether the host may ask questions (units of a model) in dialogs of its own.
    void setInteractive(bool interactive) { m_interactive = interactive; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's size, place and dock layout: as the user left them, else sized to the screen.
    void restoreWindowGeometry();
    void saveWindowGeometry();
    void buildMenus();
    DrawingSnapshot restoreSnapshot(const DrawingSnapshot& snapshot);
    void buildStatusBar();
    void createControlPanel();
    void installDrawing(std::unique_ptr<Drawing> drawing, const QString& path, bool recovered);
    void updateTitle();
    void updateStatus();
    void updateRecentMenu();
    void addRecentFile(const QString& path);
    void removeRecoveryCopy();
    std::optional<DrawingUnit> askUnit(const QString& path);

    void newFromModel();
    void openDrawing();
    void saveDrawingAs();
    void renderViewport();
    void showCurrentRendering();

    std::unique_ptr<Drawing> m_drawing;
    std::unique_ptr<CKyDoc> m_doc;
    std::unique_ptr<CKyToolkit> m_toolkit;
    std::unique_ptr<HostServices> m_services;
    std::unique_ptr<CControlPanelDlg> m_panel;
    Viewport* m_viewport = nullptr;
    QDockWidget* m_dock = nullptr;
    QWidget* m_panelHost = nullptr;
    QLabel* m_unitsLabel = nullptr;
    QLabel* m_selectionLabel = nullptr;
    QLabel* m_promptLabel = nullptr;
    QMenu* m_recentMenu = nullptr;
    QAction* m_shadedAction = nullptr;
    QAction* m_wireframeAction = nullptr;
    QString m_path;
    std::uint64_t m_savedRevision = 0;
    std::uint64_t m_recoveredRevision = 0;
    QTimer m_recoveryTimer;
    bool m_interactive = true;
    UndoHistory m_history;
};
