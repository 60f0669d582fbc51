/*
 * Gives the host C entry points for localizer and string table setup, GUID text and the release of
 * window holders.
 */
#include "Exports.h"

#include "FormPtr.h"
#include "shell/LocalizerEntry.h"

#include <QUuid>

#include <algorithm>

extern "C" {

int InitKyWinForms() { return gInitLocalizer(); }

int gInitLocalizer() {
    zem::initModuleLocalizer();
    return 1;
}

int gInitStringTable(ZChar* pPrefix, ZemStringTable* pTable) {
    zem::initStringTable(pPrefix, pTable);
    return 0;
}

void gGenGuid(ZChar* pBuffer, int BuffLen) {
    if (!pBuffer || BuffLen <= 0) return;
    // A shortened GUID would not be unique: a buffer too small for all 36 digits gets "".
    if (BuffLen < 37) {
        pBuffer[0] = 0;
        return;
    }
    const QString text = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    // 32 digits and 4 hyphens make 36 characters; the terminator is the 37th.
    std::copy_n(reinterpret_cast<const ZChar*>(text.utf16()), 36, pBuffer);
    pBuffer[36] = 0;
}

// Frees the holder; a window that is still open stays open.
void gDeleteGenericFormPtr(CGenericFormPtr* p) { delete p; }

}
