// Model files (*.ZemModel) and view files (*.ZemView): a prepared document with one camera, and
// one camera alone, complete enough for a render machine to render without the drawing
// (docs/formats.md, "Model and view files"). Bound to a document that must outlive the filer.
// Writing goes to a temporary file beside the target, which is then renamed into place, so a
// failed write never destroys the previous file. Reading is all or nothing: a file that is
// truncated, damaged, of another version or with counts that do not add up is refused with a
// reason, and the document and view stay exactly as they were. The thread that owns the
// document, while nothing renders it.
#pragma once

#include "KyVersion.h"

#include <cstdint>
#include <string>
#include <string_view>

class CKyDoc;
class CKyNativeImageProgress;
class CKyView;

class KY_EXPORT CKyModelFiler {
public:
    static constexpr std::uint32_t kModelVersion = 1;
    static constexpr std::uint32_t kViewVersion = 1;
    // Files larger than this are refused before they are read.
    static constexpr std::uint64_t kMaxFileBytes = std::uint64_t(2) << 30;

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

    // Reads a model file: replaces the document's geometry, materials, lights and render
    // settings, its lighting, sun and sky, and adds the model's layers to the document's (the
    // meshes keep their layers by name); pView, when given, takes the model's camera and image
    // settings. Pictures of maps that travel without their bytes are looked for beside the
    // file. Nonzero when read; on failure LastError says why and nothing changed.
    int Read(const char16_t* path, CKyView* pView);
    // The same for file content held in memory; folder is where linked pictures are looked for.
    int ReadBytes(std::string_view bytes, CKyView* pView, const std::u16string& folder = {});

    // Reads a view file into pView (camera, image size, lens, region, tone and background; the
    // exposure lock and the render it holds are kept). Nonzero when read; otherwise the view is
    // unchanged and pError, when given, receives the reason.
    static int ReadView(const char16_t* path, CKyView* pView, std::string* pError = nullptr);
    static int ReadViewBytes(std::string_view bytes, CKyView* pView, std::string* pError = nullptr);

    // Why the last Write or Read failed (empty after success).
    const std::string& LastError() const { return m_Error; }

private:
    CKyDoc* m_pDoc = nullptr;
    std::string m_Error;
};
