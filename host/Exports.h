// The plain functions the host plug-in calls. C linkage, default visibility; UI thread only.
#pragma once

#include "ZemTypes.h"

class CGenericFormPtr;
class ZemStringTable;

extern "C" {
ZEM_EXPORT int InitKyWinForms();
ZEM_EXPORT int gInitLocalizer();
ZEM_EXPORT int gInitStringTable(ZChar* pPrefix, ZemStringTable* pTable);
// Writes 36 lower-case hexadecimal digits in groups 8-4-4-4-12 and a terminator; BuffLen >= 37.
ZEM_EXPORT void gGenGuid(ZChar* pBuffer, int BuffLen);
ZEM_EXPORT void gDeleteGenericFormPtr(CGenericFormPtr* p);
}
