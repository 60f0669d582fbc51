// Reads and writes the host's drawing file ("*.zemdrawing", JSON, versioned; see docs/formats.md).
// Any thread, one drawing per call. Reading builds a new drawing and re-imports its model files:
// a damaged, foreign or newer file, or one whose model is missing, is refused with a message and
// nothing else changes. Writing goes to a temporary file beside the target that replaces it only
// when complete.
#pragma once

#include "Drawing.h"

#include <QString>
#include <memory>

class DrawingFile {
public:
    static constexpr int kVersion = 2;
    static constexpr qint64 kMaxBytes = 64 * 1024 * 1024;

    static QString suffix() { return QStringLiteral("zemdrawing"); }
    static QString fileFilter() { return QStringLiteral("Zem Drawings (*.zemdrawing)"); }
    static bool isDrawingFile(const QString& path);

    // Model paths inside the drawing's folder are stored relative to it unless absolutePaths is set
    // (recovery copies live elsewhere).
    // view, when given, is stored in place of the drawing's saved view.
    static bool write(const Drawing& drawing, const QString& path, QString* error, bool absolutePaths = false,
                      const Camera* view = nullptr);
    static std::unique_ptr<Drawing> read(const QString& path, QString* error);

    // The JSON text the writer produces, for a drawing saved at the given path.
    static QByteArray serialize(const Drawing& drawing, const QString& path, bool absolutePaths,
                                const Camera* view = nullptr);
    static std::unique_ptr<Drawing> parse(const QByteArray& bytes, const QString& path, QString* error);
};
