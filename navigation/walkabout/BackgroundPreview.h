// The picture the WalkAbout window shows on its background-image button: the file itself, or for a
// high-dynamic-range file a tone-mapped 600-pixel-wide picture made through CKyHdrImage, which is
// also saved beside the source as "<source>.KyPreview.png" (a failure to save is ignored).
// UI thread; no state.
#pragma once

#include <QImage>
#include <QString>

class BackgroundPreview {
public:
    static constexpr int kWidth = 600;

    // The button picture for a background file; a null image when the file cannot be read.
    static QImage make(const QString& path, bool hdr);
    // The high-dynamic-range preview alone; a null image when the file cannot be opened.
    static QImage hdr(const QString& path);
    static QString previewPath(const QString& source) { return source + QStringLiteral(".KyPreview.png"); }
};
