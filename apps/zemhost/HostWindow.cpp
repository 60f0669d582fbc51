#include "HostWindow.h"

#include "HostServices.h"

#include "host/CControlPanelDlg.h"

#include <kyobjects/CKyDoc.h>

#include <QDockWidget>
#include <QEvent>
#include <QLabel>
#include <QResizeEvent>

HostWindow::HostWindow()
    : m_doc(std::make_unique<CKyDoc>()), m_services(std::make_unique<HostServices>(this)),
      m_panel(std::make_unique<CControlPanelDlg>()) {
    setObjectName(QStringLiteral("HostWindow"));
    setWindowTitle(QStringLiteral("Zem Host"));
    m_viewport = new QLabel(this);
    m_viewport->setObjectName(QStringLiteral("viewport"));
    m_viewport->setMinimumSize(320, 240);
    m_viewport->setAlignment(Qt::AlignCenter);
    m_viewport->setStyleSheet(QStringLiteral("background:#202428;color:#9aa4ad"));
    m_viewport->setText(tr("No drawing open"));
    setCentralWidget(m_viewport);

    m_dock = new QDockWidget(tr("Zem"), this);
    m_dock->setObjectName(QStringLiteral("controlPanelDock"));
    m_dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_panelHost = new QWidget(m_dock);
    m_panelHost->setObjectName(QStringLiteral("controlPanelHost"));
    m_panelHost->setMinimumWidth(300);
    m_panelHost->installEventFilter(this);
    m_dock->setWidget(m_panelHost);
    addDockWidget(Qt::RightDockWidgetArea, m_dock);

    // The bridge protocol: services first, then the panel, then its size, then its content.
    m_panel->m_pHost = m_services.get();
    m_panel->CreateControlPanel(static_cast<QWidget*>(m_panelHost));
    m_panel->OnSize(0, m_panelHost->width(), m_panelHost->height());
    m_panel->Update();
    resize(1280, 800);
}

HostWindow::~HostWindow() {
    // The panel goes before the services it calls and the document they describe.
    m_panel.reset();
}

QSize HostWindow::viewportSize() const { return m_viewport->size(); }

bool HostWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_panelHost && event->type() == QEvent::Resize && m_panel) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        m_panel->OnSize(0, resize->size().width(), resize->size().height());
    }
    return QMainWindow::eventFilter(watched, event);
}
