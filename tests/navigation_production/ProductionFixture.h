// Shared pieces of the production tests: a small lit document, and a recording navigation host
// whose Render really renders the image view (with the passes asked for) whenever its scripted
// answer is a finished frame, and notes the exposure lock and the sun at every render.
#pragma once

#include "support/RecordingHost.h"
#include "support/RecordingNav.h"

#include "navigation/production/ProductionTarget.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyView.h>

#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace zem::test {

// A grey sphere lit by one light, seen by `view` at `width` x `height` pixels.
void fillSphereScene(CKyDoc& doc);
void aimAtSphere(CKyView& view, int width, int height);

// A view that renders the number of passes it is told and then stops, as the host's image view
// of a production frame does.
class FrameView : public CKyView {
public:
    using CKyView::CKyView;
    int Notify(CKyRaytraceNotify* pNotify) override;
    std::atomic<int> passes{1};
};

class RenderingNav : public RecordingNav {
public:
    struct Frame {
        int toneLocked = 0;
        int sunDate = 0;
        int sunTime = 0;
        int sunFlags = 0;
        int sunDaylight = 0;
    };
    std::vector<Frame> frames;  // one per Render call
    std::vector<std::vector<std::u16string>> savedShows;  // the slides of every SaveSlideShow

    int Render(HWND owner, int passes, int a, int b, int c) override;
    int SaveSlideShow(const ZChar* pName, const CSlideInfo* pSlides, int count) override;
};

// A document, a WalkAbout view and an image view over it, a recording host and a rendering
// navigation host, and a window with a display; target() ties them together.
class ProductionScene {
public:
    ProductionScene();
    ~ProductionScene();

    zem::ProductionTarget target();

    RecordingHost host;
    RenderingNav nav;
    std::unique_ptr<CKyView> navView;
    std::unique_ptr<FrameView> imageView;
    QWidget window;
    QWidget* display = nullptr;
    int refreshes = 0;
    int repaints = 0;
};

// A fresh folder under the test's TMPDIR.
QString freshFolder(const QString& name);
// The frame files (names only) in a folder, sorted.
QStringList frameFiles(const QString& folder);

}  // namespace zem::test
