/*
 * Each step works on the target's pointers: the WalkAbout view is set to the run's size and
 * exposure, Render fills the image view, and writeFrame turns that image into a PNG and marks both
 * views. A KeptView has to be made before the size is applied, because it restores whatever it
 * read at its construction. beginProgress comes before showFrame, which builds its text from the
 * name and total stored there. Without a navigation object the view steps do nothing, and
 * rendering and writing return false.
 */
#include "ProductionRun.h"

#include "FrameOutput.h"

#include "host/CCPServices.h"
#include "host/CNavInfo.h"
#include "host/WindowWrapper.h"
#include "shell/Dialogs.h"
#include "shell/StringCatalog.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyView.h>

#include <QDir>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace zem {

namespace {

const ZChar kWorkingView[] = u"__LAST__";

}  // namespace

ProductionRun::ProductionRun(ProductionTarget target) : m_target(std::move(target)) {}

CKyView* ProductionRun::navView() const { return m_target.nav ? m_target.nav->m_pNavView : nullptr; }

// A view without a document counts as not asking for denoising.
bool ProductionRun::denoiseFinal(const CKyView& imageView) {
    return imageView.Doc() && imageView.Doc()->DenoiseFinal();
}

void ProductionRun::prepareFixedSize(int width, int height, float brightness, float burn, float saturation,
                                     bool setResolution) {
    // SaveView comes before applyFixedSize, so it sees the view as the caller left it and not at
    // the run's size.
    if (m_target.nav) m_target.nav->SaveView(kWorkingView);
    applyFixedSize(width, height, brightness, burn, saturation, setResolution);
}

void ProductionRun::applyFixedSize(int width, int height, float brightness, float burn, float saturation,
                                   bool setResolution) {
    if (CKyView* view = navView()) {
        view->SetResolutionType(CKyView::kResolutionPixels);
        view->SetPixelRes(width, height);
        if (setResolution) view->SetResolution(width, height);
        view->SetBrightness(brightness);
        view->SetBurn(burn);
        view->SetSaturation(saturation);
    }
}

ProductionRun::KeptView::KeptView(CKyView* view) : m_view(view) {
    // A null view is allowed: nothing is read here, and the destructor puts nothing back.
    if (!m_view) return;
    m_type = m_view->ResolutionType();
    m_view->PixelRes(m_pixels[0], m_pixels[1]);
    m_view->Resolution(m_resolution[0], m_resolution[1]);
    m_brightness = m_view->Brightness();
    m_burn = m_view->Burn();
    m_saturation = m_view->Saturation();
}

ProductionRun::KeptView::~KeptView() {
    if (!m_view) return;
    m_view->SetResolutionType(m_type);
    m_view->SetPixelRes(m_pixels[0], m_pixels[1]);
    m_view->SetResolution(m_resolution[0], m_resolution[1]);
    m_view->SetBrightness(m_brightness);
    m_view->SetBurn(m_burn);
    m_view->SetSaturation(m_saturation);
}

void ProductionRun::refresh() {
    if (m_target.refresh) m_target.refresh();
}

bool ProductionRun::renderFrame(int passes, FrameKind kind) {
    CNavInfo* nav = m_target.nav;
    if (!nav) return false;
    // Read again for each frame, so a display resized between two frames counts from the next
    // render on.
    if (m_target.display) {
        nav->m_DisplaySize[0] = m_target.display->width();
        nav->m_DisplaySize[1] = m_target.display->height();
    }
    if ((kind == FrameKind::Slide || kind == FrameKind::Animation) && m_target.aspect)
        nav->SetAspect(m_target.aspect());
    CCPServices* host = m_target.host;
    const bool frameRendering = kind != FrameKind::Still && host;
    // This must come before the frame rendering mode is switched on and before Render, so the
    // slide is rendered from the refreshed document.
    if (kind == FrameKind::Slide && host && host->IsModelChanged()) host->RefreshDocument(host->GetDoc());
    if (frameRendering) host->SetFrameRendering(kFrameRenderingOn);
    if (CKyView* image = nav->GetImageView()) image->SetDenoiseFiles(denoiseFinal(*image));
    const int result = nav->Render(WindowWrapper::handleOf(m_target.window), passes, 1, 0, 0);
    // Reset before the result is looked at, so a frame that did not finish leaves the mode at 0 as
    // well. Still frames never touch it.
    if (frameRendering) host->SetFrameRendering(0);
    return result == kFrameFinished;
}

void ProductionRun::lockExposure(bool locked) {
    if (CKyView* view = navView()) view->LockToneOp(locked ? 1 : 0);
}

bool ProductionRun::writeFrame(const QString& folder, int index, bool withAlpha,
                               const std::function<void(QImage&)>& decorate) {
    const QString path = FrameOutput::frameFileName(folder, index);
    CKyView* imageView = m_target.nav ? m_target.nav->GetImageView() : nullptr;
    if (!imageView) {
        reportWriteFailure(path, QStringLiteral("There is no rendered image."));
        return false;
    }
    // The denoised image has to be brought up to date before readPicture takes the pixels.
    if (denoiseFinal(*imageView)) imageView->UpdateDenoisedImage();
    QImage picture = FrameOutput::readPicture(*imageView, withAlpha);
    if (picture.isNull()) {
        reportWriteFailure(path, QStringLiteral("There is no rendered image."));
        return false;
    }
    // Drawing happens on the picture that was read out, after the null check and before encoding,
    // so it ends up in the file.
    if (decorate) decorate(picture);
    QString error;
    if (FrameOutput::writePicture(picture, path, "PNG", &error) != FrameOutput::Result::Written) {
        reportWriteFailure(path, error);
        return false;
    }
    // Reached only when the file is in place: after a failure the marks and the frame count stay
    // as they were.
    FrameOutput::markWritten(navView(), imageView);
    ++m_framesWritten;
    return true;
}

// An empty text makes writeProgress store just the terminator, which clears the progress.
ProductionRun::~ProductionRun() { writeProgress(QString()); }

void ProductionRun::beginProgress(const QString& name, int total) {
    m_name = name;
    // A run that starts past its end gives a negative length: end 100 and start 120 make -20, kept
    // as 0.
    m_total = std::max(0, total);
    m_frame = 0;
}

void ProductionRun::showFrame(int number) {
    m_frame = number;
    writeProgress(localString(604).arg(m_name).arg(number).arg(m_total));
}

void ProductionRun::writeProgress(const QString& text) {
    CNavInfo* nav = m_target.nav;
    if (!nav) return;
    // Longer text is cut to kNameChars - 1 characters, which leaves one element for the closing
    // zero.
    const int n = std::min<int>(int(text.size()), zem::kNameChars - 1);
    for (int i = 0; i < n; ++i) nav->m_RunProgress[i] = text.at(i).unicode();
    nav->m_RunProgress[n] = 0;
}

// Picks one of four texts, by completion and by whether there is a folder. A stopped run names the
// frame it was at, and at least frame 1, since m_frame is still 0 before the first showFrame.
void ProductionRun::summarize(bool complete, const QString& folder, int written) const {
    const QString where = QDir::toNativeSeparators(folder);
    QString text;
    if (folder.isEmpty())
        text = complete ? localString(607).arg(written)
                        : localString(608).arg(std::max(1, m_frame)).arg(m_total).arg(written);
    else
        text = complete ? localString(605).arg(written).arg(where)
                        : localString(606).arg(std::max(1, m_frame)).arg(m_total).arg(written).arg(where);
    dialogs().message(m_target.window, complete ? QMessageBox::Information : QMessageBox::Warning, m_name, text,
                      QMessageBox::Ok, QMessageBox::Ok);
}

void ProductionRun::reportWriteFailure(const QString& path, const QString& reason) {
    const QString text = localString(252) + u'\n' + QDir::toNativeSeparators(path) +
                         (reason.isEmpty() ? QString() : u'\n' + reason);
    dialogs().warning(m_target.window, localString(251), text);
}

}  // namespace zem
