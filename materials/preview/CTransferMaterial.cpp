/*
 * Creates the default material and the lock, so neither pointer starts null.
 */
#include "materials/preview/CTransferMaterial.h"

CTransferMaterial::CTransferMaterial()
    : m_pMaterial(std::make_unique<CKyMaterial>()), m_pLock(std::make_unique<CKySpinlock>()) {}

CTransferMaterial::~CTransferMaterial() = default;
