// libFuzzer harness of the drawing reader: any drawing is read or refused with a message, and
// what was read saves into a drawing that reads again and saves the same (a save never writes
// what the reader refuses). The drawing lies beside a small model, so that inputs naming it
// reach everything past the model import.
#include "DrawingFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_drawing";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static const QString drawingPath = [] {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("zem-fuzz-drawing-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        for (const char* file : {"CornellBox.obj", "CornellBox.mtl"}) {
            std::error_code ec;
            std::filesystem::copy_file(std::filesystem::path(ZEM_SAMPLES_DIR) / file, folder / file,
                                       std::filesystem::copy_options::overwrite_existing, ec);
        }
        return QString::fromStdString((folder / "CornellBox.zemdrawing").string());
    }();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const auto drawing = DrawingFile::parse(bytes, drawingPath, &error);
    if (!drawing) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    const QByteArray saved = DrawingFile::serialize(*drawing, drawingPath, false);
    if (saved.size() > DrawingFile::kMaxBytes)
        std::abort();
    QString again;
    const auto reread = DrawingFile::parse(saved, drawingPath, &again);
    if (!reread)
        std::abort(); // a saved drawing that cannot be opened
    if (DrawingFile::serialize(*reread, drawingPath, false) != saved)
        std::abort();
    return 0;
}
