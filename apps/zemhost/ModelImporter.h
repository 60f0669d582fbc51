// Reads model files through assimp into drawing objects, layers, materials and lights.
// Any thread (one call at a time per importer; each call uses its own assimp importer).
//
// A model file is read in a child process, the zemhost program started as
// `zemhost --import-worker`, under a time and a memory limit, and the meshes are handed back in
// an anonymous temporary file. A file that crashes the reader, makes it hang or exceed its
// memory limit is refused as damaged; the calling process is never at risk.
//
// Coordinates: the drawing is Z-up. assimp presents OBJ, glTF/GLB, FBX, COLLADA, 3DS and DXF
// Y-up (turning Z-up 3DS and DXF files itself); they are turned so that up becomes Z. STL and PLY
// are taken as stored, Z-up.
// Layers: the name of the top-level node an object hangs below; an object directly below the root
// named "Layer:Object" is put on "Layer"; otherwise on layer "0". DXF files keep their layers.
#pragma once

#include "DrawingLight.h"
#include "DrawingMaterial.h"
#include "DrawingObject.h"
#include "DrawingUnits.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Assimp {
class ProgressHandler;
}

struct ImportedModel {
    std::vector<DrawingObject> objects;
    std::vector<DrawingMaterial> materials;
    std::vector<DrawingLight> lights;
    // The length unit the file states, when it states one.
    std::optional<DrawingUnit> fileUnit;
    // Whether the file was turned from Y-up.
    bool yUp = false;
    // Pictures the file names that could not be found or read, each "name (why)"; the
    // materials that named them go without.
    QStringList unreadTextures;
};

class ModelImporter {
public:
    struct Options {
        // Overrides the up axis taken from the file's kind.
        std::optional<bool> yUp;
        // Drawing units per model unit.
        double scale = 1.0;
        // The longest a read may take, in milliseconds.
        int timeLimitMs = 10 * 60 * 1000;
        // The most memory the reading process may hold, in bytes; 0 takes half the machine's.
        qint64 memoryLimit = 0;
    };

    // What the windows show while a file is read on their thread: update() takes the fraction
    // read so far (0..1) and returns false when the user cancels. Ends with the read.
    class Progress {
    public:
        virtual ~Progress() = default;
        virtual bool update(double fraction) = 0;
    };
    using ProgressFactory = std::function<std::unique_ptr<Progress>(const QString& path)>;
    // Installs the progress shown for reads made on the calling thread (the windows' thread);
    // an empty factory removes it. Reads on other threads show none.
    static void setProgressFactory(ProgressFactory factory);

    // Lower-case extensions without the dot.
    static QStringList supportedExtensions();
    // A file-dialog filter for every supported model file.
    static QString fileFilter();
    static bool isSupported(const QString& path);

    // Reads the file in a child process. On failure returns nothing and sets *error to a message
    // naming the file; a read cancelled by the user sets it empty.
    static std::optional<ImportedModel> read(const QString& path, const Options& options, QString* error);
    // Reads the file in this process (the worker's part of read()).
    static std::optional<ImportedModel> readHere(const QString& path, const Options& options, QString* error,
                                                 Assimp::ProgressHandler* progress = nullptr);
    // zemhost --import-worker PATH UP SCALE [--model-fd]: reads PATH (UP is "y", "z" or "file")
    // and writes the model to standard output, or with --model-fd to the file open as descriptor 3.
    // Returns the exit code, or -1 when argv asks for no worker.
    static int runWorker(int argc, char** argv);
};
