#include "RenderSettingsExports.h"

#include "HybridProps.h"

#include <kyobjects/CKyDoc.h>

extern "C" {

int gHybridProps(CKyDoc* pDoc) {
    if (!pDoc) return 0;
    try {
        HybridProps dialog;
        dialog.Fill(pDoc->HybridControl());
        if (dialog.exec() != QDialog::Accepted) return 0;
        pDoc->SetHybridControl(dialog.Record());
        return 1;
    } catch (...) {
        // No exception crosses the boundary; the document keeps its record.
        return 0;
    }
}

}
