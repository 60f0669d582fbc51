// Model files (*.ZemModel) and view files (*.ZemView): a prepared document with one camera, and
// one camera alone, complete enough for a render machine to render without the drawing
// (docs/formats.md, "Model and view files"). Bound to a document that must outlive the filer.
// Writing goes to a temporary file beside the target, which is then renamed into place, so a
// failed write never destroys the previous file. User-interface thread, while nothing renders.
#pragma once

#include "KyVersion.h"

#include <cstdint>
#include <string>

class CKyDoc;
class CKyNativeImageProgress;
class CKyView;

class KY_EXPORT CKyModelFiler {
public:
    static constexpr std::uint32_t kModelVersion = 1;
    static constexpr std::uint32_t kViewVersion = 1;

    explicit CKyModelFiler(CKyDoc* pDoc);

    // 1: the file leaves this machine (model export, farm jobs): the picture bytes of every map
    // that was loaded from a file travel inside the model. 0: maps keep only their file names.
    int m_bExport = 0;

    // Writes the document with pView's camera and image settings (null: a default view of the
    // document). pProgress, when given, hears kStarted, kProgress once the content is composed
    // and kFinished, or kFailed; it may cancel, and the previous file is then kept. Nonzero when
    // written.
    int Write(const char16_t* path, const CKyView* pView, CKyNativeImageProgress* pProgress);
    // The bytes Write writes.
    std::string ModelBytes(const CKyView* pView) const;

    // A view file: the camera, image size, lens, region and tone settings of pView.
    static int WriteView(const char16_t* path, const CKyView* pView);
    static std::string ViewBytes(const CKyView& view);

    // Why the last Write failed (empty after success).
    const std::string& LastError() const { return m_Error; }

private:
    CKyDoc* m_pDoc = nullptr;
    std::string m_Error;
};
