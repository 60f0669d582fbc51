/*
 * Defines the constructor and destructor out of line, both defaulted.
 */
#include "kyobjects/CKyDoc.h"

CKyDoc::CKyDoc() = default;

CKyDoc::~CKyDoc() = default;
