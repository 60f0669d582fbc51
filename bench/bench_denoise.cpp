// The denoiser against more passes: on the Cornell box of CornellBox.h at 320x200, the relative
// RMSE (against a reference of many passes) of the denoised image at N passes next to the raw
// image at 8N, for N = 8, 16 and 64, and the same for the image's gradient on the reference's
// strongest edges (the tenth of the pixels with the largest gradient). Then the time to denoise
// a 1920x1080 film on 4 threads and what the feature buffers cost a pass.
//
// The reference has ZEM_DENOISE_REFERENCE passes (default 16384) and is kept in
// ZEM_BENCH_CACHE (default /tmp/zem-bench-cache) for later runs. ZEM_DENOISE_PNG=<folder>
// writes the raw and denoised images as PNG for a look.
//
// Relative RMSE: root mean square difference over every pixel and component over the
// reference's mean. Gradient: forward differences along x and y of each component.
#include "CornellBox.h"
#include "kycore/Denoiser.h"
#include "kycore/Film.h"
#include "kycore/Session.h"

#include <OpenImageIO/imageio.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <vector>

using namespace kycore;

namespace {

double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Linear RGB, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<float> rgb;
};

const ChannelMultipliers kOnes{1, 1, 1, 1, 1, 1, 1, 1, 1};

Image rawImage(const Film& film)
{
    Image img{film.width(), film.height(), std::vector<float>(size_t(film.width()) * size_t(film.height()) * 3)};
    for (int row = 0; row < img.height; ++row)
        for (int x = 0; x < img.width; ++x) {
            const Rgb c = film.combined(x, img.height - 1 - row, kOnes);
            float* px = &img.rgb[(size_t(row) * size_t(img.width) + size_t(x)) * 3];
            px[0] = c.r;
            px[1] = c.g;
            px[2] = c.b;
        }
    return img;
}

Image denoisedImage(const Film& film)
{
    DenoisedFilm d;
    DenoiseOptions o;
    o.threads = 4;
    if (!denoiseFilm(film, d, o))
        std::fprintf(stderr, "bench_denoise: the denoiser failed\n");
    Image img{film.width(), film.height(), std::vector<float>(size_t(film.width()) * size_t(film.height()) * 3)};
    for (int row = 0; row < img.height; ++row)
        for (int x = 0; x < img.width; ++x) {
            const Rgb c = d.combined(x, img.height - 1 - row, kOnes);
            float* px = &img.rgb[(size_t(row) * size_t(img.width) + size_t(x)) * 3];
            px[0] = c.r;
            px[1] = c.g;
            px[2] = c.b;
        }
    return img;
}

bool readExr(const std::string& path, Image& out)
{
    auto in = OIIO::ImageInput::open(path);
    if (!in)
        return false;
    const OIIO::ImageSpec& spec = in->spec();
    if (spec.nchannels < 3)
        return false;
    Image img{spec.width, spec.height, std::vector<float>(size_t(spec.width) * size_t(spec.height) * 3)};
    if (!in->read_image(0, 0, 0, 3, OIIO::TypeDesc::FLOAT, img.rgb.data()))
        return false;
    out = std::move(img);
    return true;
}

bool writeImage(const std::string& path, const Image& img, bool png)
{
    const std::string temp = path + ".part" + std::filesystem::path(path).extension().string();
    auto out = OIIO::ImageOutput::create(temp);
    if (!out)
        return false;
    std::vector<float> pixels = img.rgb;
    if (png) {
        // Exposed so that the mean sits at 0.18, then sRGB-like gamma.
        double s = 0.0;
        for (float v : pixels)
            s += v;
        const float scale = float(0.18 / std::max(1e-9, s / double(pixels.size())));
        for (float& v : pixels)
            v = std::pow(std::clamp(v * scale, 0.0f, 1.0f), 1.0f / 2.2f);
    }
    const OIIO::ImageSpec spec(img.width, img.height, 3, png ? OIIO::TypeDesc::UINT8 : OIIO::TypeDesc::FLOAT);
    bool ok = out->open(temp, spec) && out->write_image(OIIO::TypeDesc::FLOAT, pixels.data()) && out->close();
    std::error_code ec;
    if (ok)
        std::filesystem::rename(temp, path, ec);
    return ok && !ec;
}

double relativeRmse(const Image& a, const Image& ref)
{
    double s = 0.0, m = 0.0;
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        const double d = double(a.rgb[i]) - double(ref.rgb[i]);
        s += d * d;
        m += ref.rgb[i];
    }
    const double n = double(a.rgb.size());
    return std::sqrt(s / n) / std::max(1e-12, m / n);
}

// Forward differences (x then y) of every component; 6 per pixel, zero at the far borders.
std::vector<float> gradient(const Image& img)
{
    std::vector<float> g(img.rgb.size() * 2, 0.0f);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const size_t i = size_t(y) * size_t(img.width) + size_t(x);
            for (int c = 0; c < 3; ++c) {
                const float v = img.rgb[3 * i + size_t(c)];
                if (x + 1 < img.width)
                    g[6 * i + size_t(c)] = img.rgb[3 * (i + 1) + size_t(c)] - v;
                if (y + 1 < img.height)
                    g[6 * i + 3 + size_t(c)] = img.rgb[3 * (i + size_t(img.width)) + size_t(c)] - v;
            }
        }
    return g;
}

// The strongest tenth of the reference's gradient magnitudes.
std::vector<char> edgeMask(const std::vector<float>& g)
{
    const size_t n = g.size() / 6;
    std::vector<float> mag(n);
    for (size_t i = 0; i < n; ++i) {
        float s = 0.0f;
        for (int k = 0; k < 6; ++k)
            s += g[6 * i + size_t(k)] * g[6 * i + size_t(k)];
        mag[i] = s;
    }
    std::vector<float> sorted = mag;
    std::nth_element(sorted.begin(), sorted.begin() + ptrdiff_t(n * 9 / 10), sorted.end());
    const float threshold = sorted[n * 9 / 10];
    std::vector<char> mask(n);
    for (size_t i = 0; i < n; ++i)
        mask[i] = mag[i] >= threshold && mag[i] > 0.0f;
    return mask;
}

// RMS of the gradient's difference on the edges over the RMS of the reference's gradient there.
double edgeRmse(const Image& a, const std::vector<float>& refGrad, const std::vector<char>& mask)
{
    const std::vector<float> g = gradient(a);
    double s = 0.0, r = 0.0;
    for (size_t i = 0; i < mask.size(); ++i) {
        if (!mask[i])
            continue;
        for (int k = 0; k < 6; ++k) {
            const double d = double(g[6 * i + size_t(k)]) - double(refGrad[6 * i + size_t(k)]);
            s += d * d;
            r += double(refGrad[6 * i + size_t(k)]) * refGrad[6 * i + size_t(k)];
        }
    }
    return std::sqrt(s / std::max(1e-30, r));
}

// Processor time of the whole process (every thread), seconds.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

using AtPass = std::function<void(int pass, const Film& film)>;

// Renders `passes` passes of the Cornell box; atPass runs at every pass end. Returns the seconds
// of rendering (atPass left out).
double renderBox(const std::shared_ptr<const Scene>& scene, int w, int h, int passes, uint32_t seed, bool features,
                 const AtPass& atPass)
{
    auto film = std::make_shared<Film>(w, h, 1);
    SessionSetup setup;
    setup.scene = scene;
    setup.camera = cornell::boxCamera();
    setup.image.width = w;
    setup.image.height = h;
    setup.settings.engine = Engine::PathTracer;
    setup.settings.maxThreads = 4;
    setup.settings.maxBounces = 8;
    setup.settings.seed = seed;
    setup.settings.featureBuffers = features;
    setup.film = film;
    setup.stopAtPass = passes;
    double excluded = 0.0;
    setup.notify = [&](const RenderProgress& p) {
        if (p.kind == ProgressPassEnd && atPass) {
            const double t0 = nowSeconds();
            atPass(p.pass, *film);
            excluded += nowSeconds() - t0;
        }
        return 1;
    };
    Session session(std::move(setup));
    const double start = nowSeconds();
    session.start();
    session.wait();
    if (!session.failure().empty())
        std::fprintf(stderr, "bench_denoise: the render failed: %s\n", session.failure().c_str());
    return nowSeconds() - start - excluded;
}

std::string envOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

void compareBox(const std::shared_ptr<const Scene>& scene)
{
    const int w = 320, h = 200;
    const int refPasses = std::max(64, std::atoi(envOr("ZEM_DENOISE_REFERENCE", "16384").c_str()));
    const std::string cache = envOr("ZEM_BENCH_CACHE", "/tmp/zem-bench-cache");
    std::error_code ec;
    std::filesystem::create_directories(cache, ec);
    const std::string refPath = cache + "/denoise-cornell-" + std::to_string(w) + "x" + std::to_string(h) + "-" +
                                std::to_string(refPasses) + ".exr";
    Image ref;
    if (!readExr(refPath, ref) || ref.width != w || ref.height != h) {
        std::printf("rendering the Cornell box reference of %d passes...\n", refPasses);
        std::fflush(stdout);
        const double s = renderBox(scene, w, h, refPasses, 7777, false, [&](int pass, const Film& film) {
            if (pass == refPasses)
                ref = rawImage(film);
        });
        std::printf("  %.0f s\n", s);
        if (!writeImage(refPath, ref, false))
            std::fprintf(stderr, "bench_denoise: cannot keep the reference in %s\n", refPath.c_str());
    }
    const std::vector<float> refGrad = gradient(ref);
    const std::vector<char> mask = edgeMask(refGrad);
    const std::string pngDir = envOr("ZEM_DENOISE_PNG", "");
    std::map<int, Image> raw, denoised;
    renderBox(scene, w, h, 512, 1, true, [&](int pass, const Film& film) {
        if (pass == 8 || pass == 16 || pass == 64 || pass == 128 || pass == 512)
            raw[pass] = rawImage(film);
        if (pass == 8 || pass == 16 || pass == 64)
            denoised[pass] = denoisedImage(film);
    });
    std::printf("Cornell box %dx%d, reference %d passes:\n", w, h, refPasses);
    for (int n : {8, 16, 64}) {
        const double d = relativeRmse(denoised[n], ref), r = relativeRmse(raw[8 * n], ref);
        const double de = edgeRmse(denoised[n], refGrad, mask), re = edgeRmse(raw[8 * n], refGrad, mask);
        std::printf("  N=%-3d denoised rRMSE %.4f  raw %d passes %.4f  (target denoised <= raw: %s)\n", n, d, 8 * n, r,
                    d <= r ? "met" : "MISSED");
        std::printf("        edges: denoised %.4f  raw %d passes %.4f  ratio %.2f (target <= 1.5: %s)\n", de, 8 * n, re,
                    de / re, de <= 1.5 * re ? "met" : "MISSED");
        std::printf("        raw at N passes %.4f\n", relativeRmse(raw[n], ref));
        if (!pngDir.empty()) {
            writeImage(pngDir + "/cornell-raw-" + std::to_string(n) + ".png", raw[n], true);
            writeImage(pngDir + "/cornell-denoised-" + std::to_string(n) + ".png", denoised[n], true);
            writeImage(pngDir + "/cornell-raw-" + std::to_string(8 * n) + ".png", raw[8 * n], true);
            writeImage(pngDir + "/cornell-denoised-" + std::to_string(n) + ".exr", denoised[n], false);
            writeImage(pngDir + "/cornell-raw-" + std::to_string(8 * n) + ".exr", raw[8 * n], false);
        }
    }
    if (!pngDir.empty())
    {
        writeImage(pngDir + "/cornell-reference.png", ref, true);
        writeImage(pngDir + "/cornell-reference.exr", ref, false);
    }
}

void timeFullHd(const std::shared_ptr<const Scene>& scene)
{
    const int w = 1920, h = 1080;
    std::shared_ptr<Film> kept;
    renderBox(scene, w, h, 4, 3, true, [&](int pass, const Film& film) {
        if (pass == 4) {
            kept = std::make_shared<Film>(film.width(), film.height(), film.lightingChannels());
            kept->data() = film.data();
            kept->counts() = film.counts();
            kept->featureData() = film.featureData();
            kept->setPasses(film.passes());
        }
    });
    const DenoiseInput in = denoiseInputOf(*kept);
    DenoiseOptions o;
    o.threads = 4;
    // On a shared machine the wall time depends on the neighbours; the processor time over 4
    // is what 4 cores of their own would take (the work divides evenly over rows).
    std::vector<double> image, layers, imageCpu, layersCpu;
    for (int run = 0; run < 3; ++run) {
        std::vector<float> out;
        double t0 = nowSeconds(), c0 = cpuSeconds();
        denoise(in, out, o);
        image.push_back(nowSeconds() - t0);
        imageCpu.push_back(cpuSeconds() - c0);
        DenoisedFilm d;
        t0 = nowSeconds();
        c0 = cpuSeconds();
        denoiseFilm(*kept, d, o);
        layers.push_back(nowSeconds() - t0);
        layersCpu.push_back(cpuSeconds() - c0);
    }
    for (auto* v : {&image, &layers, &imageCpu, &layersCpu})
        std::sort(v->begin(), v->end());
    std::printf("1920x1080 on 4 threads: the combined image %.3f s (%.3f s of processor time over 4; target < 1 s); "
                "every channel of a one-channel film with its gathering %.3f s (%.3f s)\n",
                image[1], imageCpu[1] / 4.0, layers[1], layersCpu[1] / 4.0);
}

void featureCost(const std::shared_ptr<const Scene>& scene)
{
    const int w = 640, h = 400, passes = 32;
    renderBox(scene, w, h, 2, 9, true, nullptr);  // warm-up
    std::vector<double> with, without;
    for (int run = 0; run < 5; ++run) {
        without.push_back(renderBox(scene, w, h, passes, 5, false, nullptr));
        with.push_back(renderBox(scene, w, h, passes, 5, true, nullptr));
    }
    std::sort(with.begin(), with.end());
    std::sort(without.begin(), without.end());
    std::printf("feature buffers on the Cornell box %dx%d, %d passes, 4 threads: %.3f s with, %.3f s without: %+.1f %% "
                "(target <= 5 %%)\n", w, h, passes, with[2], without[2], 100.0 * (with[2] / without[2] - 1.0));
}

}  // namespace

// Arguments: any of "quality", "time", "features" runs only those parts.
int main(int argc, char** argv)
{
    std::vector<Mesh> raw;
    const std::shared_ptr<const Scene> scene = cornell::cornellBox(raw);
    auto wanted = [&](const char* part) {
        if (argc < 2)
            return true;
        for (int i = 1; i < argc; ++i)
            if (std::string(argv[i]) == part)
                return true;
        return false;
    };
    if (wanted("quality"))
        compareBox(scene);
    if (wanted("time"))
        timeFullHd(scene);
    if (wanted("features"))
        featureCost(scene);
    return 0;
}
