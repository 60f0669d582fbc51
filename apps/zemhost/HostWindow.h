// The host application's main window: the drawing's viewport in the middle and the product's
// control panel docked on the right. UI thread only.
#pragma once

#include <QMainWindow>
#include <memory>

class CControlPanelDlg;
class CKyDoc;
class HostServices;
class QDockWidget;
class QLabel;

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    HostWindow();
    ~HostWindow() override;

    CKyDoc* document() const { return m_doc.get(); }
    QSize viewportSize() const;
    CControlPanelDlg* controlPanel() const { return m_panel.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<CKyDoc> m_doc;
    std::unique_ptr<HostServices> m_services;
    std::unique_ptr<CControlPanelDlg> m_panel;
    QLabel* m_viewport = nullptr;
    QDockWidget* m_dock = nullptr;
    QWidget* m_panelHost = nullptr;
};
