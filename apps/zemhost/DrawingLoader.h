// Turns a file named on the command line or chosen in a dialog into a drawing: a drawing file is
// read; a model file is imported into a new drawing. Any thread; no windows.
#pragma once

#include "Drawing.h"

#include <QString>
#include <functional>
#include <memory>

class DrawingLoader {
public:
    // Asked for the unit of a model that does not state one; returns nothing to abandon.
    using AskUnit = std::function<std::optional<DrawingUnit>(const QString& path)>;

    // A new drawing holding the model, its lights and materials, each material attached to the
    // objects that used it, with the view fitted to it.
    // yUp overrides the up axis the file's kind implies.
    static std::unique_ptr<Drawing> fromModel(const QString& path, const AskUnit& askUnit, QString* error,
                                              std::optional<bool> yUp = std::nullopt);
    // A new drawing in the given unit from a model already read from `source`.
    static std::unique_ptr<Drawing> fromImported(struct ImportedModel& model, const struct ModelSource& source, DrawingUnit unit);
    // A drawing file or a model file, by extension.
    static std::unique_ptr<Drawing> load(const QString& path, const AskUnit& askUnit, QString* error);
    // Adds a model file to a drawing as textured mesh objects, scaled to the drawing's unit.
    static bool addTexturedMesh(Drawing& drawing, const QString& path, QString* error);
};
