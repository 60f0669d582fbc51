// What the denoiser benchmarks share: images from films, relative RMSE of the image and of its
// gradient on the reference's strongest edges, a kept reference, and the comparison of the
// denoised image at N passes with the raw one at 8N (bench_denoise.cpp, bench_denoise_courtyard.cpp).
//
// Relative RMSE: root mean square difference over every pixel and component over the
// reference's mean. Gradient: forward differences along x and y of each component; its error is
// measured on the tenth of the pixels with the reference's largest gradient, over the
// reference's gradient there.
#pragma once

#include "kycore/Denoiser.h"
#include "kycore/Film.h"
#include "kycore/FilmFiles.h"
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

namespace denoisebench {

using namespace kycore;


inline double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Linear RGB, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<float> rgb;
};

inline const ChannelMultipliers kOnes{1, 1, 1, 1, 1, 1, 1, 1, 1};

inline Image rawImage(const Film& film)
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

inline Image denoisedImage(const Film& film)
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

inline bool readExr(const std::string& path, Image& out)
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

inline bool writeImage(const std::string& path, const Image& img, bool png)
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

inline double relativeRmse(const Image& a, const Image& ref)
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
inline std::vector<float> gradient(const Image& img)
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
inline std::vector<char> edgeMask(const std::vector<float>& g)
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
inline double edgeRmse(const Image& a, const std::vector<float>& refGrad, const std::vector<char>& mask)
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
inline double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

using AtPass = std::function<void(int pass, const Film& film)>;

// Runs setup's session to its stop pass on setup.film and returns the seconds it took, leaving
// out the time atPass (which may be empty) spends at each pass end; a failed render is reported
// on stderr under the benchmark's name.
inline double timedRender(SessionSetup setup, const AtPass& atPass, const char* bench)
{
    const std::shared_ptr<Film> film = setup.film;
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
        std::fprintf(stderr, "%s: the render failed: %s\n", bench, session.failure().c_str());
    return nowSeconds() - start - excluded;
}

inline std::string envOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

// Renders `passes` passes with the seed (features recorded or not); atPass runs at every pass
// end. Returns the seconds of rendering, atPass left out.
using RenderPasses = std::function<double(int passes, uint32_t seed, bool features, const AtPass& atPass)>;

// The reference of ZEM_DENOISE_REFERENCE passes (default defaultReference), kept in
// ZEM_BENCH_CACHE under name (rendered only when it is not there), then the raw images at N and
// 8N and the denoised at N for N = 8, 16, 64, printed.
inline void compareWithMorePasses(const std::string& title, const std::string& name, int w, int h, const RenderPasses& render,
                                  int defaultReference = 16384)
{
    const int refPasses =
        std::max(64, std::atoi(envOr("ZEM_DENOISE_REFERENCE", std::to_string(defaultReference)).c_str()));
    const std::string cache = envOr("ZEM_BENCH_CACHE", "/tmp/zem-bench-cache");
    std::error_code ec;
    std::filesystem::create_directories(cache, ec);
    const std::string refPath = cache + "/denoise-" + name + "-" + std::to_string(w) + "x" + std::to_string(h) + "-" +
                                std::to_string(refPasses) + ".exr";
    Image ref;
    if (!readExr(refPath, ref) || ref.width != w || ref.height != h) {
        std::printf("rendering the %s reference of %d passes...\n", title.c_str(), refPasses);
        std::fflush(stdout);
        const double s = render(refPasses, 7777, false, [&](int pass, const Film& film) {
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
    // ZEM_DENOISE_FILMS=<folder> keeps the films of the measured passes as native images (with
    // their features) and reads them back on later runs, so that the denoiser alone can be
    // measured again; empty the folder when the renderer changes.
    const std::string films = envOr("ZEM_DENOISE_FILMS", "");
    const auto filmPath = [&](int pass) {
        return films + "/" + name + "-" + std::to_string(w) + "x" + std::to_string(h) + "-" + std::to_string(pass) + ".ZemImage";
    };
    const int kept[] = {8, 16, 64, 128, 512};
    bool read = !films.empty();
    for (int pass : kept) {
        std::shared_ptr<Film> film;
        NativeImageInfo info;
        if (!read || !readNativeFile(filmPath(pass), film, info).ok || film->width() != w || film->height() != h) {
            read = false;
            break;
        }
        raw[pass] = rawImage(*film);
        if (pass <= 64)
            denoised[pass] = denoisedImage(*film);
    }
    if (!read) {
        if (!films.empty())
            std::filesystem::create_directories(films, ec);
        render(512, 1, true, [&](int pass, const Film& film) {
            if (std::find(std::begin(kept), std::end(kept), pass) == std::end(kept))
                return;
            raw[pass] = rawImage(film);
            if (pass <= 64)
                denoised[pass] = denoisedImage(film);
            if (!films.empty() && !writeNativeFile(film, NativeImageInfo{}, filmPath(pass)).ok)
                std::fprintf(stderr, "bench_denoise: cannot keep the film in %s\n", filmPath(pass).c_str());
        });
    }
    std::printf("%s %dx%d, reference %d passes:\n", title.c_str(), w, h, refPasses);
    for (int n : {8, 16, 64}) {
        const double d = relativeRmse(denoised[n], ref), r = relativeRmse(raw[8 * n], ref);
        const double de = edgeRmse(denoised[n], refGrad, mask), re = edgeRmse(raw[8 * n], refGrad, mask);
        std::printf("  N=%-3d denoised rRMSE %.4f  raw %d passes %.4f  (target denoised <= raw: %s)\n", n, d, 8 * n, r,
                    d <= r ? "met" : "MISSED");
        std::printf("        edges: denoised %.4f  raw %d passes %.4f  ratio %.2f (target <= 1.5: %s)\n", de, 8 * n, re,
                    de / re, de <= 1.5 * re ? "met" : "MISSED");
        std::printf("        raw at N passes %.4f\n", relativeRmse(raw[n], ref));
        if (!pngDir.empty()) {
            const std::string base = pngDir + "/" + name;
            writeImage(base + "-raw-" + std::to_string(n) + ".png", raw[n], true);
            writeImage(base + "-denoised-" + std::to_string(n) + ".png", denoised[n], true);
            writeImage(base + "-raw-" + std::to_string(8 * n) + ".png", raw[8 * n], true);
            writeImage(base + "-denoised-" + std::to_string(n) + ".exr", denoised[n], false);
            writeImage(base + "-raw-" + std::to_string(8 * n) + ".exr", raw[8 * n], false);
        }
    }
    if (!pngDir.empty()) {
        writeImage(pngDir + "/" + name + "-reference.png", ref, true);
        writeImage(pngDir + "/" + name + "-reference.exr", ref, false);
    }
}

}  // namespace denoisebench
