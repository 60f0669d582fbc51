// A render document: the scene data of one drawing as the renderer sees it.
// Owned by the host; windows reach it through CCPServices::GetDoc.
#pragma once

#include "KyVersion.h"

#include <string>

class KY_EXPORT CKyDoc {
public:
    CKyDoc();
    CKyDoc(const CKyDoc&) = delete;
    CKyDoc& operator=(const CKyDoc&) = delete;
    virtual ~CKyDoc();

    // The drawing's display name.
    const std::u16string& GetName() const { return m_Name; }
    void SetName(std::u16string name) { m_Name = std::move(name); }

private:
    std::u16string m_Name;
};
