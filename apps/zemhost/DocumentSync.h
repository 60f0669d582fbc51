// Keeps the render document's own settings and the drawing in step: the drawing saves them
// (Drawing::DocumentState) and gives them back to a new document. UI thread (or a headless
// render's thread), one document at a time.
#pragma once

#include "Drawing.h"

class CKyDoc;
class CKyView;

namespace document_sync {

// The document's settings as the drawing stores them.
Drawing::DocumentState capture(const CKyDoc& doc);
// Gives a document the drawing's stored settings and its fog switch. A stored lighting scheme
// the document refuses leaves the document's lighting as it was; returns false then.
bool apply(const Drawing& drawing, CKyDoc& doc);

// The render view's image size and lens as the drawing stores them, and back.
Drawing::DocumentState::RenderView captureView(const CKyView& view);
void applyView(const Drawing::DocumentState::RenderView& stored, CKyView& view);

// Lighting scheme files of the document ("*.ZemLighting").
bool writeLightingScheme(const CKyDoc& doc, const QString& path);
bool readLightingScheme(CKyDoc& doc, const QString& path);

}  // namespace document_sync
