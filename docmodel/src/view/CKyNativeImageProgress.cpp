/*
 * Defines the destructor of CKyNativeImageProgress out of line, with the default body.
 */
#include "kyobjects/CKyNativeImageProgress.h"

CKyNativeImageProgress::~CKyNativeImageProgress() = default;
