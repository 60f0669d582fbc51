// Geometry benchmark: a document of 1 million and of 5 million triangles (smooth meshes of
// 50 000 triangles each with vertex normals and texture coordinates, each placed where it
// stands, as an imported model arrives), turned into a ready render scene by the scene builder
// (translation, checks, acceleration structure). Each size runs in a process of its own and
// prints:
// - the document's own bytes per triangle (resident memory after filling it),
// - the bytes per triangle the render scene adds (resident memory after the build, with freed
//   memory handed back), and the peak of the build above the document,
// - the build time, on the clock and in processor seconds of all threads (medians of three
//   rounds; the processor seconds say more on a machine that others load).
// Both as smooth meshes (shared vertices) and as triangle soups (three vertices a triangle),
// and at 5 million also in one mesh. `bench_geometry N [separate] [one]` runs one size alone.
#include "kycore/Scene.h"
#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyMesh.h"
#include "kyobjects/CKyView.h"
#include "render/CKySceneBuilder.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kTrianglesPerMesh = 50'000;

// Resident and peak resident bytes of this process.
struct Memory {
    double resident = 0.0, peak = 0.0;
};

Memory memory()
{
    Memory m;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            m.resident = std::atof(line.c_str() + 6) * 1024.0;
        else if (line.rfind("VmHWM:", 0) == 0)
            m.peak = std::atof(line.c_str() + 6) * 1024.0;
    }
    return m;
}

// Processor seconds of this process so far (every thread, user and system).
double processorSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Hands freed memory back and restarts the peak at the present resident size.
void settle()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A gently waved sheet of kQuadsX x kQuadsY quads of 8 cm at (x0, y0). Smooth: the faces share
// their vertices. Otherwise every triangle has three vertices of its own, as triangle soups
// (STL files, faceted exports) arrive.
void addSheet(CKyDoc& doc, int kQuadsX, int kQuadsY, float x0, float y0, bool smooth)
{
    CKyMesh* mesh = doc.NewMesh();
    const int grid = (kQuadsX + 1) * (kQuadsY + 1), triangles = 2 * kQuadsX * kQuadsY;
    mesh->Begin(CKyMesh::kTriangles, smooth ? grid : 3 * triangles, triangles, 0, 0);
    mesh->SetMaterial(0, CKyMesh::kFromNow);
    const float step = 0.08f;
    auto addVertex = [&](int i, int j) {
        const float x = float(i) * step, y = float(j) * step;
        const float z = 0.2f * std::sin(x * 1.3f) * std::cos(y * 0.9f);
        const float dzdx = 0.26f * std::cos(x * 1.3f) * std::cos(y * 0.9f);
        const float dzdy = -0.18f * std::sin(x * 1.3f) * std::sin(y * 0.9f);
        const float len = std::sqrt(dzdx * dzdx + dzdy * dzdy + 1.0f);
        const int v = mesh->AddVertex(x0 + x, y0 + y, z, -dzdx / len, -dzdy / len, 1.0f / len, CKyMesh::kVertexNormal);
        mesh->SetTexCoord(v, x, y);
        return v;
    };
    std::vector<int> faces;
    faces.reserve(size_t(3 * triangles));
    if (smooth) {
        for (int j = 0; j <= kQuadsY; ++j)
            for (int i = 0; i <= kQuadsX; ++i)
                addVertex(i, j);
        for (int j = 0; j < kQuadsY; ++j)
            for (int i = 0; i < kQuadsX; ++i) {
                const int a = j * (kQuadsX + 1) + i, b = a + 1, c = a + kQuadsX + 1, d = c + 1;
                faces.insert(faces.end(), {a, b, d, a, d, c});
            }
    } else {
        for (int j = 0; j < kQuadsY; ++j)
            for (int i = 0; i < kQuadsX; ++i)
                for (const auto& [di, dj] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}})
                    faces.push_back(addVertex(i + di, j + dj));
    }
    mesh->AddFaces(triangles, faces.data());
    mesh->End();
}

// triangles in meshes of 50 000, or in one mesh.
int runSize(int triangles, bool smooth, bool oneMesh)
{
    const int meshes = oneMesh ? 1 : std::max(1, triangles / kTrianglesPerMesh);
    // Sheets of 125 x 200 quads, or one of 1000 x (triangles / 2000).
    const int quadsX = oneMesh ? 1000 : 125, quadsY = oneMesh ? triangles / 2000 : 200;
    const int rounds = 3;
    std::vector<double> seconds, processor;
    double documentBytes = 0.0, sceneBytes = 0.0, peakBytes = 0.0;
    for (int round = 0; round < rounds; ++round) {
        settle();
        const Memory empty = memory();
        CKyDoc doc;
        const int perRow = int(std::ceil(std::sqrt(double(meshes))));
        for (int k = 0; k < meshes; ++k)
            addSheet(doc, quadsX, quadsY, float(k % perRow) * 11.0f, float(k / perRow) * 17.0f, smooth);
        doc.Prep();
        CKyView view(&doc);
        settle();
        const Memory filled = memory();

        const auto start = std::chrono::steady_clock::now();
        const double processorStart = processorSeconds();
        KyRenderJob job = CKySceneBuilder::Build(doc, view);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        processor.push_back(processorSeconds() - processorStart);
        if (!job.scene) {
            std::printf("bench_geometry: the scene was not built: %s\n", job.error.c_str());
            return 1;
        }
        const Memory peak = memory();
        settle();
        const Memory built = memory();
        seconds.push_back(s);
        const double n = double(job.scene->faceCount());
        documentBytes = (filled.resident - empty.resident) / n;
        sceneBytes = (built.resident - filled.resident) / n;
        peakBytes = (peak.peak - filled.resident) / n;
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(processor.begin(), processor.end());
    std::printf("%d triangles in %d %s mesh%s: document %.0f bytes/triangle; render scene %.0f bytes/triangle "
                "(target <= 120), peak of the build %.0f bytes/triangle; build %.2f s, %.2f processor s (medians of %d)\n",
                meshes * 2 * quadsX * quadsY, meshes, smooth ? "smooth" : "separate-triangle", meshes > 1 ? "es" : "", documentBytes, sceneBytes, peakBytes, seconds[seconds.size() / 2], processor[processor.size() / 2],
                rounds);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
    {
        const std::vector<std::string> words(argv + 2, argv + argc);
        auto said = [&](const char* w) { return std::find(words.begin(), words.end(), w) != words.end(); };
        return runSize(std::atoi(argv[1]), !said("separate"), said("one"));
    }
    std::printf("bench_geometry: document to render scene, %u hardware threads\n", std::max(1u, unsigned(sysconf(_SC_NPROCESSORS_ONLN))));
    std::fflush(stdout);
    int failed = 0;
    struct Size {
        int triangles;
        bool smooth, oneMesh;
    };
    for (const Size& z : {Size{1'000'000, true, false}, Size{5'000'000, true, false}, Size{1'000'000, false, false},
                          Size{5'000'000, false, false}, Size{5'000'000, true, true}, Size{5'000'000, false, true}}) {
        // A process per size, so that one size's freed memory does not blur the other's figures.
        const pid_t child = fork();
        if (child == 0)
            _exit(runSize(z.triangles, z.smooth, z.oneMesh));
        int status = 0;
        waitpid(child, &status, 0);
        failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    return failed;
}
