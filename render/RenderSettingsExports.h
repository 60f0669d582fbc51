// The render settings' entry point for the host plug-in. C linkage, default visibility; UI thread
// only. Returns 1 when the user confirmed and the document was written, 0 otherwise; nothing
// else crosses the boundary.
#pragma once

#include "host/ZemTypes.h"

class CKyDoc;

extern "C" {
// Runs the modal "Hybrid Properties" dialog on the document's hybrid record and writes the record
// back on OK. Anything but OK (and a null document) leaves the document untouched.
ZEM_EXPORT int gHybridProps(CKyDoc* pDoc);
}
