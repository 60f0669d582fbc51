/*
 * Builds drawings from model files and merges further models into existing ones. load passes
 * drawing files to DrawingFile and other paths to fromModel, which settles the unit and goes on to
 * fromImported. That method and addTexturedMesh both end in addImported, where materials, objects
 * and lights enter the drawing. The imported model is used up on the way: names change and objects
 * are moved out of it.
 */
#include "DrawingLoader.h"

#include "DrawingFile.h"
#include "ModelImporter.h"

#include <QFileInfo>

namespace {

void addImported(Drawing& drawing, ImportedModel& model, const ModelSource& source) {
    const int index = drawing.addModel(source);
    for (DrawingMaterial& m : model.materials) {
        // Materials of a second model that clash with the drawing's get a new name.
        const QString unique = drawing.uniqueMaterialName(m.name);
        if (unique != m.name) {
            // Objects refer to materials by name, so those of this model must follow the rename
            // before they are added; otherwise they would take on the drawing's material of the
            // old name.
            for (DrawingObject& o : model.objects)
                if (o.material == m.name) o.material = unique;
            m.name = unique;
        }
        drawing.addMaterial(m);
    }
    for (DrawingObject& o : model.objects) {
        o.model = index;
        o.textured = source.textured;
        drawing.addObject(std::move(o));
    }
    for (DrawingLight& l : model.lights) drawing.addLight(l);
    drawing.noteUnreadTextures(model.unreadTextures);
}

// Meshes are shared as const and cache their bounds, so each object gets a scaled copy with fresh
// caches. Normals and uvs carry over unchanged, because a uniform scale keeps directions.
void scaleModel(ImportedModel& model, float scale) {
    for (DrawingObject& o : model.objects) {
        auto mesh = std::make_shared<DrawingMesh>();
        mesh->positions = o.mesh->positions;
        mesh->normals = o.mesh->normals;
        mesh->uvs = o.mesh->uvs;
        mesh->indices = o.mesh->indices;
        for (Vec3& p : mesh->positions) p = p * scale;
        o.mesh = std::move(mesh);
    }
    for (DrawingLight& l : model.lights) {
        l.position = l.position * scale;
        l.aim = l.aim * scale;
        l.size *= scale;
        l.height *= scale;
    }
}

}  // namespace

std::unique_ptr<Drawing> DrawingLoader::fromModel(const QString& path, const AskUnit& askUnit, QString* error,
                                                  std::optional<bool> yUp) {
    ModelImporter::Options options;
    options.yUp = yUp;
    auto model = ModelImporter::read(path, options, error);
    if (!model) return nullptr;
    DrawingUnit unit = DrawingUnit::Meters;
    if (model->fileUnit) {
        unit = *model->fileUnit;
    } else if (askUnit) {
        const auto chosen = askUnit(path);
        if (!chosen) {
            // An abandoned question returns null with an empty error, which lets the caller tell
            // it from a failed import.
            if (error) error->clear();
            return nullptr;
        }
        unit = *chosen;
    }
    ModelSource source;
    source.path = QFileInfo(path).absoluteFilePath();
    source.yUp = model->yUp;
    return fromImported(*model, source, unit);
}

std::unique_ptr<Drawing> DrawingLoader::fromImported(ImportedModel& model, const ModelSource& source, DrawingUnit unit) {
    auto drawing = std::make_unique<Drawing>();
    drawing->setUnit(unit);
    addImported(*drawing, model, source);
    Camera view;
    // Needs the objects in place, as the view is fitted to their bounds.
    view.fit(drawing->bounds(), 16.0f / 10.0f);
    drawing->setView(view);
    return drawing;
}

std::unique_ptr<Drawing> DrawingLoader::load(const QString& path, const AskUnit& askUnit, QString* error) {
    if (DrawingFile::isDrawingFile(path)) return DrawingFile::read(path, error);
    return fromModel(path, askUnit, error);
}

bool DrawingLoader::addTexturedMesh(Drawing& drawing, const QString& path, QString* error) {
    auto probe = ModelImporter::read(path, {}, error);
    if (!probe) return false;
    // A model without a unit is taken to be in the drawing's. A millimetre model in a metre
    // drawing gives 0.001 / 1.0, so 2000 becomes 2.
    const double modelMeters = drawing_units::metersPerUnit(probe->fileUnit.value_or(drawing.unit()));
    ModelImporter::Options options;
    options.yUp = probe->yUp;
    options.scale = modelMeters / drawing.metersPerUnit();
    // Scaled here rather than read a second time: the reader scales after placing, as this does.
    auto model = std::move(probe);
    if (options.scale != 1.0) scaleModel(*model, static_cast<float>(options.scale));
    ModelSource source;
    source.path = QFileInfo(path).absoluteFilePath();
    source.yUp = model->yUp;
    source.scale = options.scale;
    source.textured = true;
    addImported(drawing, *model, source);
    return true;
}
