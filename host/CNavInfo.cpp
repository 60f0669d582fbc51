#include "CNavInfo.h"

// Every member is a plain value or a fixed array, so the member-wise copy copies the text
// arrays element by element and the view pointer as it is.
CNavInfo::CNavInfo() = default;
CNavInfo::CNavInfo(const CNavInfo& other) = default;
CNavInfo& CNavInfo::operator=(const CNavInfo& other) = default;
