// Fills a render document from the drawing: the drawing's materials, one mesh per object on a
// layer that is on (in metres, cut by the clipping planes, double-sided as drawing surfaces are
// not reliably oriented, with the object's render properties, its layer and its material), the
// decals of those objects, the plants (unless the document's render options leave them out), the
// ground plane, and the lights that carry lighting information. Any thread that owns the document; nothing renders meanwhile.
#pragma once

#include "Drawing.h"

#include <functional>

class CKyDoc;

namespace document_preparer {

// Called with (objects done, objects in all); false abandons the preparation.
using Progress = std::function<bool(int done, int total)>;

// Returns false (the document then holds no geometry) when the drawing has nothing to render
// or progress abandoned it.
bool prepare(const Drawing& drawing, CKyDoc& doc, const Progress& progress = {});

}  // namespace document_preparer
