/*
 * Plays the drawing's side of the object-property and decal calls for window tests. Each override
 * first forwards to RecordingHost, then works on the scripted state. What a window sends back is
 * kept as copies, so a test can inspect it after the window's own buffers are gone.
 */
#include "ObjectsHost.h"

#include <QColor>
#include <QDir>
#include <QImage>

namespace zem::test {

void ObjectsHost::GetObjectProperties(CKyDoc* pDoc, CObjPropInfo*& pInfo) {
    RecordingHost::GetObjectProperties(pDoc, pInfo);
    *pInfo = selection;
}

void ObjectsHost::SetObjectProperties(CKyDoc* pDoc, CObjPropInfo*& pInfo) {
    RecordingHost::SetObjectProperties(pDoc, pInfo);
    sentProps.push_back(*pInfo);
}

int ObjectsHost::GetDecals(CKyDecal**& pList) {
    RecordingHost::GetDecals(pList);
    auto* list = new CKyDecal*[decals.size() + 1];
    for (std::size_t i = 0; i < decals.size(); ++i) list[i] = new CKyDecal(decals[i]);
    pList = list;
    // One up here and one down in ReleaseDecals, so a balanced caller ends at 0.
    ++outstandingLists;
    return int(decals.size());
}

void ObjectsHost::ReleaseDecals(int count, CKyDecal**& pList) {
    RecordingHost::ReleaseDecals(count, pList);
    // Undoes both levels of GetDecals' allocation, so count must be the number it returned.
    for (int i = 0; i < count; ++i) delete pList[i];
    delete[] pList;
    pList = nullptr;
    --outstandingLists;
}

void ObjectsHost::SetDecals(int count, const CKyDecal** pList) {
    RecordingHost::SetDecals(count, pList);
    std::vector<CKyDecal> next;
    for (int i = 0; i < count; ++i) next.push_back(*pList[i]);
    // The copies are complete before the old list goes, so pList may point into decals itself.
    decals = next;
    sentDecals.push_back(namesOf(decals));
}

int ObjectsHost::AddDecal(const CKyDecal*& pDecal) {
    const int answer = RecordingHost::AddDecal(pDecal);
    addedDecals.push_back(*pDecal);
    // A refused decal is still logged in addedDecals but does not join the object's list.
    if (answer) decals.push_back(*pDecal);
    return answer;
}

std::vector<QString> ObjectsHost::namesOf(const std::vector<CKyDecal>& list) {
    std::vector<QString> names;
    for (const CKyDecal& d : list) names.push_back(QString::fromUtf16(d.FileName()));
    return names;
}

QString writePicture(const QString& name, int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = QDir::temp().filePath(name);
    image.save(path);
    return path;
}

}  // namespace zem::test
