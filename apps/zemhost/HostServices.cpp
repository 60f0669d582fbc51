#include "HostServices.h"

#include "HostWindow.h"

#include <kyobjects/CKyDoc.h>

HostServices::HostServices(HostWindow* window) : m_pWindow(window) {}

HostServices::~HostServices() = default;

CKyDoc* HostServices::GetDoc() { return m_pWindow->document(); }

HWND HostServices::GetMainWindow() { return static_cast<QWidget*>(m_pWindow); }

float HostServices::MetersToDrawingUnits(CKyDoc*, float meters) { return meters * m_UnitsPerMeter; }

float HostServices::DrawingUnitsToMeters(CKyDoc*, float units) { return units / m_UnitsPerMeter; }

void HostServices::GetViewportSize(int& width, int& height) {
    const QSize size = m_pWindow->viewportSize();
    width = size.width();
    height = size.height();
}
