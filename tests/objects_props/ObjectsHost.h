// The recording host with a scripted selection: the object-property record it hands out, the
// selected object's decals (host-owned, replaced by SetDecals and extended by AddDecal as the
// drawing would), and what the windows sent back.
#pragma once

#include "support/RecordingHost.h"

#include "host/CObjPropInfo.h"

#include <kyobjects/CKyDecal.h>

#include <QColor>
#include <QString>

#include <memory>
#include <vector>

namespace zem::test {

class ObjectsHost : public RecordingHost {
public:
    CObjPropInfo selection;
    std::vector<CObjPropInfo> sentProps;
    std::vector<CKyDecal> decals;
    std::vector<std::vector<QString>> sentDecals;  // file names of each SetDecals, in order
    std::vector<CKyDecal> addedDecals;
    int outstandingLists = 0;

    void GetObjectProperties(CKyDoc* pDoc, CObjPropInfo*& pInfo) override;
    void SetObjectProperties(CKyDoc* pDoc, CObjPropInfo*& pInfo) override;
    int GetDecals(CKyDecal**& pList) override;
    void ReleaseDecals(int count, CKyDecal**& pList) override;
    void SetDecals(int count, const CKyDecal** pList) override;
    int AddDecal(const CKyDecal*& pDecal) override;

    // The names shown for a list of decals.
    static std::vector<QString> namesOf(const std::vector<CKyDecal>& list);
};

// Writes a small picture file of one colour and returns its path.
QString writePicture(const QString& name, int width, int height, QColor colour);

}  // namespace zem::test
