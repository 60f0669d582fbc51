// Pieces shared by the animation, batch and farm tests: the production scene with a navigation
// host that also notes the document's frame number at every render.
#pragma once

#include "navigation_production/ProductionFixture.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyView.h>

#include <memory>
#include <string>
#include <vector>

namespace zem::test {

class FrameNumberNav : public RenderingNav {
public:
    std::vector<int> frameNumbers;  // the document's frame number during each Render
    int Render(HWND owner, int passes, int a, int b, int c) override
    {
        frameNumbers.push_back(m_pNavView && m_pNavView->Doc() ? m_pNavView->Doc()->m_FrameNumber : -1);
        return RenderingNav::Render(owner, passes, a, b, c);
    }
};

// The production scene's document, views, hosts and window, with FrameNumberNav.
class JobsScene {
public:
    JobsScene()
    {
        fillSphereScene(*host.doc);
        navView = std::make_unique<CKyView>(host.doc.get());
        imageView = std::make_unique<FrameView>(host.doc.get());
        aimAtSphere(*navView, 16, 12);
        aimAtSphere(*imageView, 16, 12);
        nav.m_pNavView = navView.get();
        nav.imageView = imageView.get();
        window.setObjectName(QStringLiteral("NavForm"));
        window.resize(400, 300);
        display = new QWidget(&window);
        display->setGeometry(0, 0, 320, 240);
    }
    ~JobsScene()
    {
        if (imageView)
            imageView->StopRaytracing();
    }
    zem::ProductionTarget target()
    {
        zem::ProductionTarget t;
        t.nav = &nav;
        t.host = &host;
        t.window = &window;
        t.display = display;
        t.aspect = [] { return 0.75f; };
        t.refresh = [this] { ++refreshes; };
        t.repaint = [this] { ++repaints; };
        return t;
    }
    RecordingHost host;
    FrameNumberNav nav;
    std::unique_ptr<CKyView> navView;
    std::unique_ptr<FrameView> imageView;
    QWidget window;
    QWidget* display = nullptr;
    int refreshes = 0;
    int repaints = 0;
};

// The path parameters of the SetPathPosition calls, in order.
inline std::vector<std::string> pathParameters(const CallLog& log)
{
    std::vector<std::string> t;
    for (const Call& c : log.callsTo("SetPathPosition"))
        t.push_back(c.args.at(0));
    return t;
}

}  // namespace zem::test
