// Fuzzes the model and view file readers: any input either reads completely or leaves the
// document and the view exactly as they were.
#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyModelFiler.h"
#include "kyobjects/CKyView.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CKyDoc doc;
    doc.SetName(u"Before");
    doc.SetMaxPass(7);
    CKyView view(&doc);
    view.SetPixelRes(11, 13);
    CKyModelFiler filer(&doc);
    const std::string docBefore = filer.ModelBytes(&view);
    const std::string viewBefore = CKyModelFiler::ViewBytes(view);
    if (filer.ReadBytes(bytes, &view) == 0
        && (filer.LastError().empty() || filer.ModelBytes(&view) != docBefore || CKyModelFiler::ViewBytes(view) != viewBefore))
        std::abort();
    CKyView camera(&doc);
    const std::string cameraBefore = CKyModelFiler::ViewBytes(camera);
    std::string error;
    if (CKyModelFiler::ReadViewBytes(bytes, &camera, &error) == 0 && (error.empty() || CKyModelFiler::ViewBytes(camera) != cameraBefore))
        std::abort();
    return 0;
}
