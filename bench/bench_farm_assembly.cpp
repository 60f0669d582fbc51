// Assembling the picture of an 800 x 600 single-image farm job split into 19 strips of 32 rows
// (the native strip images, about 290 MB together): the strips joined into one film, written as
// a native image and as the PNG the job asked for. Ratio: the whole assembly against reading
// the 19 strip images alone, i.e. what joining and writing cost over the reading a node cannot
// avoid.
#include "BenchStats.h"
#include "FarmNode.h"

#include <kycore/FilmFiles.h>
#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyFarm.h>
#include <kyobjects/CKyView.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

using benchstats::seconds;

namespace {

std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    constexpr int kWidth = 800, kHeight = 600, kRows = 32;
    const fs::path farm = fs::temp_directory_path() / ("bench-farm-" + std::to_string(::getpid()));
    fs::create_directories(farm);
    CKyDoc doc;
    CKyView view(&doc);
    CKyFarm w;
    w.SetFarmFolder(u16(farm.string()).c_str());
    w.CreateJobFolder(u"Image");
    w.WriteModelFile(u"0.ZemModel", &doc, &view);
    int tasks = 0;
    for (int y = 0; y < kHeight; y += kRows, ++tasks) {
        char name[32];
        std::snprintf(name, sizeof name, "%.5i.ZemImage", tasks);
        w.OpenTask(tasks);
        w.WriteSliceFile(y, std::min(kRows, kHeight - y));
        w.TaskGetSlices();
        w.TaskReadDataFile(u"0.ZemModel");
        w.TaskRender(20);
        w.TaskSaveNative(u16(name).c_str());
        w.TaskOutputImage(u"Image.png", CKyDoc::kSavePng);
        w.CloseTask();
    }
    w.WriteNumTasks(tasks);
    if (w.Failed()) {
        std::fprintf(stderr, "bench_farm_assembly: %s\n", w.LastError().c_str());
        return 1;
    }
    // The strips as the tasks leave them: whole-size films with their own rows filled.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(0.0f, 40.0f);
    CKyFarmJob job;
    job.Open(w.JobFolder());
    std::uintmax_t bytes = 0;
    for (int t = 0; t < tasks; ++t) {
        kycore::Film film(kWidth, kHeight, 1);
        for (int y = t * kRows; y < std::min(kHeight, (t + 1) * kRows); ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int i = 0; i < 20; ++i)
                    film.addSample(x, y, kycore::ChannelRgb{}, 1.0f);
        for (float& f : film.data())
            f = value(random);
        film.setPasses(20);
        char name[32];
        std::snprintf(name, sizeof name, "%.5i.ZemImage", t);
        kycore::writeNativeFile(film, kycore::NativeImageInfo{}, w.JobFolder() / name);
        bytes += fs::file_size(w.JobFolder() / name);
        job.MarkTaskDone(t, "bench");
    }

    FarmNode::Options options;
    options.machine = "bench";
    FarmNode node(options);
    node.report = [](const std::string&) {};
    double readBest = 1e30, assembleBest = 1e30;
    for (int round = 0; round < 3; ++round) {
        auto start = std::chrono::steady_clock::now();
        for (int t = 0; t < tasks; ++t) {
            char name[32];
            std::snprintf(name, sizeof name, "%.5i.ZemImage", t);
            std::shared_ptr<kycore::Film> film;
            kycore::NativeImageInfo info;
            kycore::readNativeFile(w.JobFolder() / name, film, info);
        }
        readBest = std::min(readBest, seconds(std::chrono::steady_clock::now() - start));
        start = std::chrono::steady_clock::now();
        const std::string why = node.assemble(job);
        assembleBest = std::min(assembleBest, seconds(std::chrono::steady_clock::now() - start));
        if (!why.empty()) {
            std::fprintf(stderr, "bench_farm_assembly: %s\n", why.c_str());
            return 1;
        }
    }
    std::printf("farm assembly: %d strips, %.0f MB of strip images: reading them %.3f s, assembling %.3f s "
                "(ratio %.2f)\n",
                tasks, double(bytes) / 1e6, readBest, assembleBest, assembleBest / readBest);
    std::error_code ec;
    fs::remove_all(farm, ec);
    return 0;
}
