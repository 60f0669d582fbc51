/*
 * Moves render settings between a CKyDoc or CKyView and the plain structs a Drawing stores.
 * capture and captureView read the live objects, apply and applyView write the stored values back,
 * and the two directions have to cover the same fields. Lighting travels as the content of a
 * scheme file: capture produces it through writeLightingScheme, while apply reads it straight from
 * memory. capture leaves the state's renderView empty, since that part comes from a view and not
 * from the document.
 */
#include "DocumentSync.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyView.h>
#include <kyobjects/CKyXmlReader.h>
#include <kyobjects/CKyXmlWriter.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace document_sync {

bool writeLightingScheme(const CKyDoc& doc, const QString& path) {
    CKyXmlWriter writer;
    if (!writer.Init(path.toStdU16String(), 0, -1)) return false;
    if (!doc.WriteLightingScheme(writer)) return false;
    // Closing counts as part of the writing: a scheme whose Close fails is reported as not
    // written, so capture does not read it.
    return writer.Close() != 0;
}

bool readLightingScheme(CKyDoc& doc, const QString& path) {
    CKyXmlReader reader;
    if (!reader.Init(path.toStdU16String())) return false;
    return doc.ReadLightingScheme(reader) != 0;
}

Drawing::DocumentState capture(const CKyDoc& doc) {
    Drawing::DocumentState state;
    state.maxPass = doc.GetMaxPass();
    state.denoiseFinal = doc.DenoiseFinal();
    state.engine = doc.Engine();
    state.maxThreads = doc.MaxThreads();
    state.indirectClamp = doc.IndirectClamp();
    state.renderFlags = doc.m_RenderFlags;
    state.autoSave = doc.m_bAutoSave != 0;
    const std::u16string_view savePath = doc.AutoSavePath();
    state.autoSavePath = QString::fromUtf16(savePath.data(), qsizetype(savePath.size()));
    state.autoSaveInterval = doc.m_AutoSaveInterval;
    state.autoSaveFormat = doc.m_AutoSaveFormat;
    state.hybrid = doc.HybridControl();
    // The scheme writer writes files only: through a private temporary folder.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("document.ZemLighting"));
    // Each failure on this path leaves lightingScheme empty, which apply takes as nothing stored.
    // The file object closes before the temporary folder is removed on return.
    if (dir.isValid() && writeLightingScheme(doc, path)) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) state.lightingScheme = f.readAll();
    }
    return state;
}

bool apply(const Drawing& drawing, CKyDoc& doc) {
    const Drawing::DocumentState& state = drawing.documentState();
    doc.SetMaxPass(state.maxPass);
    doc.SetDenoiseFinal(state.denoiseFinal);
    doc.SetEngine(state.engine);
    doc.SetMaxThreads(state.maxThreads);
    doc.SetIndirectClamp(state.indirectClamp);
    doc.m_RenderFlags = state.renderFlags;
    // An interval below one pass is raised to one: a stored 0 becomes 1.
    doc.m_AutoSaveInterval = std::max(1, state.autoSaveInterval);
    doc.m_AutoSaveFormat = state.autoSaveFormat;
    doc.SetHybridControl(state.hybrid);
    // The reader refuses longer paths; a path that does not fit leaves automatic saving off.
    const bool pathFits = doc.SetAutoSavePath(state.autoSavePath.toStdU16String());
    doc.m_bAutoSave = pathFits && state.autoSave ? 1 : 0;
    bool ok = true;
    // With nothing stored the document keeps its lighting and that counts as success.
    if (!state.lightingScheme.isEmpty()) {
        CKyXmlReader reader;
        ok = reader.InitFromText(std::string_view(state.lightingScheme.constData(), std::size_t(state.lightingScheme.size()))) &&
             doc.ReadLightingScheme(reader);
    }
    // Comes after the scheme is read, so the drawing's own fog switch and scheme name are what the
    // document ends with, also when the scheme was refused.
    doc.EnableFog(drawing.fog() ? 1 : 0);
    const std::u16string scheme = drawing.lightingScheme().toStdU16String();
    doc.SetLightingPresetName(scheme);
    return ok;
}

// A field added to RenderView needs a line here and in applyView, and a key in the drawing file.
Drawing::DocumentState::RenderView captureView(const CKyView& view) {
    Drawing::DocumentState::RenderView v;
    v.resolutionType = view.ResolutionType();
    v.totalPixels = view.TotalPixels();
    view.PixelRes(v.pixelWidth, v.pixelHeight);
    v.pageUnits = view.PageUnits();
    view.PageSize(v.pageWidth, v.pageHeight);
    v.density = view.Density();
    v.depthOfField = view.DepthOfField();
    v.focalDistance = view.FocalDistance();
    return v;
}

void applyView(const Drawing::DocumentState::RenderView& stored, CKyView& view) {
    view.SetResolutionType(stored.resolutionType);
    view.SetTotalPixels(stored.totalPixels);
    view.SetPixelRes(stored.pixelWidth, stored.pixelHeight);
    view.SetPageUnits(stored.pageUnits);
    view.SetPageSize(stored.pageWidth, stored.pageHeight);
    view.SetDensity(stored.density);
    view.SetDepthOfField(stored.depthOfField);
    view.SetFocalDistance(stored.focalDistance);
}

}  // namespace document_sync
