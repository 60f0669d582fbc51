#include "DocumentSync.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyXmlReader.h>
#include <kyobjects/CKyXmlWriter.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace document_sync {

bool writeLightingScheme(const CKyDoc& doc, const QString& path) {
    CKyXmlWriter writer;
    if (!writer.Init(path.toStdU16String(), 0, -1)) return false;
    if (!doc.WriteLightingScheme(writer)) return false;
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
    state.renderFlags = doc.m_RenderFlags;
    // The scheme writer writes files only: through a private temporary folder.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("document.ZemLighting"));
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
    doc.m_RenderFlags = state.renderFlags;
    bool ok = true;
    if (!state.lightingScheme.isEmpty()) {
        CKyXmlReader reader;
        ok = reader.InitFromText(std::string_view(state.lightingScheme.constData(), std::size_t(state.lightingScheme.size()))) &&
             doc.ReadLightingScheme(reader);
    }
    doc.EnableFog(drawing.fog() ? 1 : 0);
    const std::u16string scheme = drawing.lightingScheme().toStdU16String();
    doc.SetLightingPresetName(scheme);
    return ok;
}

}  // namespace document_sync
