// Writing a farm job's model file for a drawing of 1,000,000 triangles: the model (geometry,
// materials, lighting, camera) composed and written beside its target. Ratio: the model write
// against a plain write of the same number of bytes (no temporary file, no flush to disk), and
// composing alone against that plain write: what the model costs over the disk itself.
#include "BenchStats.h"
#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyFarm.h>
#include <kyobjects/CKyMaterial.h>
#include <kyobjects/CKyMesh.h>
#include <kyobjects/CKyModelFiler.h>
#include <kyobjects/CKyView.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using benchstats::median;
using benchstats::seconds;

namespace {

// Widens each byte to one UTF-16 unit without decoding, which is exact for plain ASCII paths.
std::u16string u16(const std::filesystem::path& p)
{
    const std::string s = p.string();
    return std::u16string(s.begin(), s.end());
}

}  // namespace

int main()
{
    CKyDoc doc;
    CKyMaterial material;
    doc.NewMaterial(material);
    // A 708 x 708 grid of quads: about a million triangles.
    constexpr int kSide = 708;
    CKyMesh* mesh = doc.NewMesh();
    // The counts announced here must match what follows: 709 * 709 = 502,681 vertices and 2 * 708
    // * 708 = 1,002,528 triangles.
    mesh->Begin(CKyMesh::kTriangles, (kSide + 1) * (kSide + 1), 2 * kSide * kSide, 0, 0);
    mesh->SetMaterial(0, CKyMesh::kFromNow);
    // Row by row, so vertex (x, y) gets index y * 709 + x, which the face loop below relies on.
    // The height term gives steps from 0 to 0.006, so the grid isn't flat.
    for (int y = 0; y <= kSide; ++y)
        for (int x = 0; x <= kSide; ++x)
            mesh->AddVertex(float(x) * 0.01f, float(y) * 0.01f, 0.001f * float((x * y) % 7), 0, 0, 0, 0);
    std::vector<int> faces;
    faces.reserve(6u * kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // The corners of one quad; its two triangles share the diagonal a-d and wind the same
            // way. For x = 0, y = 0: a = 0, b = 1, c = 709, d = 710, giving (0, 1, 710) and (0,
            // 710, 709).
            const int a = y * (kSide + 1) + x, b = a + 1, c = a + kSide + 1, d = c + 1;
            faces.insert(faces.end(), {a, b, d, a, d, c});
        }
    mesh->AddFaces(2 * kSide * kSide, faces.data());
    mesh->End();
    doc.Prep();
    CKyView view(&doc);

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zem-bench-farm";
    // The folder name is the same for every run of the program, so leftovers of a run that ended
    // early are cleared first.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::u16string modelPath = u16(folder / "0.ZemModel");
    const std::u16string farmPath = u16(folder);

    CKyModelFiler filer(&doc);
    filer.m_bExport = 1;
    // Composed once outside the timing: the size sets the length of the plain write and is what
    // each run is checked against.
    const std::size_t bytes = filer.ModelBytes(&view).size();
    const std::string same(bytes, 'x');

    std::vector<double> model, raw, job, compose, read, rawRead;
    for (int run = 0; run < 5; ++run) {
        auto c0 = std::chrono::steady_clock::now();
        const std::size_t composed = filer.ModelBytes(&view).size();
        compose.push_back(seconds(std::chrono::steady_clock::now() - c0));
        // A model of another size would no longer compare with the plain write of `bytes` bytes.
        if (composed != bytes)
            return 1;
        // t0 to t3 are back to back: model write, plain write, farm job. Work added between two of
        // them counts in that interval.
        auto t0 = std::chrono::steady_clock::now();
        filer.Write(modelPath.c_str(), &view, nullptr);
        auto t1 = std::chrono::steady_clock::now();
        {
            // The block closes the stream before t2, so handing over its last buffered bytes is
            // part of the plain write. The file stays for the plain read further down.
            std::ofstream out(folder / "raw.bin", std::ios::binary | std::ios::trunc);
            out.write(same.data(), static_cast<std::streamsize>(same.size()));
        }
        auto t2 = std::chrono::steady_clock::now();
        {
            CKyFarm farm;
            farm.SetFarmFolder(farmPath.c_str());
            // One digit per run, Bench0 to Bench4, so each run gets a job name of its own; this
            // holds for up to ten runs.
            const std::u16string name = u"Bench" + std::u16string(1, char16_t(u'0' + run));
            farm.CreateJobFolder(name.c_str());
            farm.WriteModelFile(u"0.ZemModel", &doc, &view);
            for (int t = 0; t < 3; ++t) {
                farm.OpenTask(t);
                farm.TaskReadDataFile(u"0.ZemModel");
                farm.TaskRender(10);
                farm.TaskSaveNative(u"x.ZemImage");
                farm.CloseTask();
            }
            farm.WriteNumTasks(3);
        }
        auto t3 = std::chrono::steady_clock::now();
        {
            // What a render node does with the model: read it back into a document of its own.
            CKyDoc back;
            CKyView backView(&back);
            CKyModelFiler reader(&back);
            const auto r0 = std::chrono::steady_clock::now();
            // The face count is compared only after a successful read, and keeps a partial model
            // from being timed as a full one.
            if (!reader.Read(modelPath.c_str(), &backView) || back.NumFaces() != doc.NumFaces())
                return 1;
            const auto r1 = std::chrono::steady_clock::now();
            // Opening the file and allocating the zero-filled buffer count in the plain read.
            // `back` is destroyed after r2, so freeing the document is in neither time.
            std::ifstream in(folder / "raw.bin", std::ios::binary);
            std::string plain(bytes, '\0');
            in.read(plain.data(), static_cast<std::streamsize>(plain.size()));
            const auto r2 = std::chrono::steady_clock::now();
            read.push_back(seconds(r1 - r0));
            rawRead.push_back(seconds(r2 - r1));
        }
        model.push_back(seconds(t1 - t0));
        raw.push_back(seconds(t2 - t1));
        job.push_back(seconds(t3 - t2));
    }
    std::filesystem::remove_all(folder);
    const double m = median(model), r = median(raw), j = median(job), c = median(compose);
    std::printf("model file: %.1f MB, %d triangles\n", double(bytes) / 1e6, doc.NumFaces());
    std::printf("model write median %.3f s (%.0f MB/s); plain write of the same bytes %.3f s; farm job with it %.3f s\n",
                m, double(bytes) / 1e6 / m, r, j);
    std::printf("composing the model in memory %.3f s (%.0f MB/s)\n", c, double(bytes) / 1e6 / c);
    // Both ratios have the plain write below the line: composing in 0.1 s against a plain write of
    // 0.2 s prints 0.50.
    std::printf("ratio model write / plain write: %.2f; composing / plain write: %.2f\n", m / r, c / r);
    const double rd = median(read), rr = median(rawRead);
    std::printf("model read into a document median %.3f s (%.0f MB/s); plain read of the same bytes %.3f s\n", rd,
                double(bytes) / 1e6 / rd, rr);
    std::printf("ratio model read / plain read: %.2f; model read / model write: %.2f\n", rd / rr, rd / m);
    return 0;
}
