// Error against time on the Cornell box of CornellBox.h: how long the path tracer needs to bring
// the image to a given relative RMSE against a high-sample reference. The verbs are the steps
// bench/cornell_rmse.sh takes to set this renderer next to Blender's Cycles on the same room;
// without a verb it measures this renderer alone on a small image.
//
// Relative RMSE: the root mean square difference over every pixel and colour component, over
// the reference's mean, so the units of the two renderers do not matter. A reference is the
// mean of two independent halves (different seeds); a quarter of their mean square difference is
// the reference's own noise, which is taken out of every measured mean square error.
#include "CornellBox.h"
#include "kycore/Film.h"
#include "kycore/Session.h"

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

using namespace kycore;

namespace {

// Reads the monotonic clock, so a change of the system time cannot bend a measurement. The value
// has no meaning of its own; use the difference between two calls.
double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Linear RGB, top row first.
struct Image {
    int width = 0;
    int height = 0;
    // Interleaved components, width * height * 3 floats: the pixel at column x of row `row` starts
    // at (row * width + x) * 3. The comparisons below walk this array flat and rely on both images
    // having the same layout.
    std::vector<float> rgb;
};

// Fills `out` only on success: the pixels go into a local image that is moved over at the end, so
// a failed read leaves the caller's image as it was.
bool readExr(const std::string& path, Image& out)
{
    auto in = OIIO::ImageInput::open(path);
    if (!in) {
        std::fprintf(stderr, "bench_cornell_rmse: cannot open %s: %s\n", path.c_str(), OIIO::geterror().c_str());
        return false;
    }
    const OIIO::ImageSpec& spec = in->spec();
    // More than three channels are accepted, since the read below asks for channels 0 up to but
    // not including 3 and leaves an alpha or other extra channel behind.
    if (spec.nchannels < 3 || spec.width <= 0 || spec.height <= 0) {
        std::fprintf(stderr, "bench_cornell_rmse: %s is not an RGB image\n", path.c_str());
        return false;
    }
    Image img;
    img.width = spec.width;
    img.height = spec.height;
    img.rgb.resize(size_t(img.width) * size_t(img.height) * 3);
    if (!in->read_image(0, 0, 0, 3, OIIO::TypeDesc::FLOAT, img.rgb.data())) {
        std::fprintf(stderr, "bench_cornell_rmse: cannot read %s: %s\n", path.c_str(), in->geterror().c_str());
        return false;
    }
    out = std::move(img);
    return true;
}

// 32-bit float RGB OpenEXR, written beside the target and renamed into place.
bool writeExr(const std::string& path, const Image& img)
{
    // The temporary name must still end in .exr, because OpenImageIO picks the file format from
    // the extension. It sits in the same directory as the target, so the rename does not have to
    // cross file systems.
    const std::string temp = path + ".part.exr";
    auto out = OIIO::ImageOutput::create(temp);
    const OIIO::ImageSpec spec(img.width, img.height, 3, OIIO::TypeDesc::FLOAT);
    // Each step runs only if the one before it succeeded. close() is part of the chain because
    // data can still be flushed there, and a file that failed to close must not be renamed into
    // place.
    bool ok = out && out->open(temp, spec) && out->write_image(OIIO::TypeDesc::FLOAT, img.rgb.data()) && out->close();
    // Passing an error code keeps the file system calls from throwing. After the rename it tells
    // whether that failed; the later remove() only reuses it and its result is not looked at.
    std::error_code ec;
    if (ok)
        std::filesystem::rename(temp, path, ec);
    if (!ok || ec) {
        std::fprintf(stderr, "bench_cornell_rmse: cannot write %s\n", path.c_str());
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

// Copies the film as it stands at the moment of the call. The pixel verb below relies on these
// values being the mean over the passes so far, not their sum.
Image filmImage(const Film& film)
{
    Image img;
    img.width = film.width();
    img.height = film.height();
    img.rgb.resize(size_t(img.width) * size_t(img.height) * 3);
    // All multipliers are 1, so no channel is scaled before the film combines them.
    const ChannelMultipliers ones{1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int row = 0; row < img.height; ++row)
        for (int x = 0; x < img.width; ++x) {
            const Rgb c = film.combined(x, img.height - 1 - row, ones);  // film rows count from the bottom
            float* px = &img.rgb[(size_t(row) * size_t(img.width) + size_t(x)) * 3];
            px[0] = c.r;
            px[1] = c.g;
            px[2] = c.b;
        }
    return img;
}

// The mean over all components together, not per pixel. An empty image gives 0 instead of a
// division by zero, and readReference() turns such a reference down.
double mean(const Image& img)
{
    double s = 0.0;
    for (float v : img.rgb)
        s += v;
    return img.rgb.empty() ? 0.0 : s / double(img.rgb.size());
}

// The components are interleaved, so i % 3 tells red, green and blue apart. The image must hold at
// least one pixel, as the pixel count is the divisor.
Rgb channelMeans(const Image& img)
{
    double s[3] = {0, 0, 0};
    for (size_t i = 0; i < img.rgb.size(); ++i)
        s[i % 3] += img.rgb[i];
    const double n = double(img.rgb.size() / 3);
    return {float(s[0] / n), float(s[1] / n), float(s[2] / n)};
}

// Mean square difference of a and scale * b over every component.
double meanSquare(const Image& a, const Image& b, double scale = 1.0)
{
    // Both images must have the same size: the loop runs over a's components and reads b at the
    // same index. The sum is kept in double so that millions of small squares are not lost to
    // float rounding.
    double s = 0.0;
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        const double d = double(a.rgb[i]) - scale * double(b.rgb[i]);
        s += d * d;
    }
    return s / double(a.rgb.size());
}

// Compares width and height, not the number of pixels: 192x96 and 96x192 hold equally many values,
// but the same index would mean different places.
bool sameSize(const Image& a, const Image& b)
{
    if (a.width == b.width && a.height == b.height)
        return true;
    std::fprintf(stderr, "bench_cornell_rmse: images of %dx%d and %dx%d cannot be compared\n", a.width, a.height, b.width, b.height);
    return false;
}

// A reference: the mean of two independent halves and the mean square noise of that mean.
struct Reference {
    Image image;
    // In squared image units, so it can be subtracted directly from a mean square difference.
    // Scaling the image by k scales this by k * k.
    double noiseMeanSquare = 0.0;
    // The divisor that makes an error relative; it has to be above zero.
    double mean = 0.0;
};

// The halves must have the same size and come from different seeds, or their difference says
// nothing about noise. For one component with halves 1.0 and 1.2 the reference is 1.1 and its
// noise 0.25 * 0.04 = 0.01.
Reference makeReference(const Image& a, const Image& b)
{
    Reference ref;
    ref.image = a;
    for (size_t i = 0; i < ref.image.rgb.size(); ++i)
        ref.image.rgb[i] = 0.5f * (a.rgb[i] + b.rgb[i]);
    // Var((a + b) / 2) = Var(a - b) / 4 for independent halves of equal noise.
    ref.noiseMeanSquare = 0.25 * meanSquare(a, b);
    ref.mean = mean(ref.image);
    return ref;
}

bool readReference(const std::string& pathA, const std::string& pathB, Reference& ref)
{
    Image a, b;
    if (!readExr(pathA, a) || !readExr(pathB, b) || !sameSize(a, b))
        return false;
    ref = makeReference(a, b);
    // Written as a negated comparison so that a NaN mean is refused along with zero and negative
    // ones. relativeRmse() divides by this mean.
    if (!(ref.mean > 0.0)) {
        std::fprintf(stderr, "bench_cornell_rmse: the reference %s is black\n", pathA.c_str());
        return false;
    }
    return true;
}

// Relative RMSE of scale * img against the reference, without the reference's own noise.
double relativeRmse(const Image& img, const Reference& ref, double scale = 1.0)
{
    // With independent seeds the measured mean square is the image's own error plus the
    // reference's noise, so the noise can be subtracted. Measured 0.05, noise 0.01 and mean 0.5
    // give sqrt(0.04) / 0.5 = 0.4. The noise is itself an estimate and can exceed the measurement,
    // hence the clamp at 0 on the next line. `img` is passed second because meanSquare() scales
    // its second argument.
    const double ms = meanSquare(ref.image, img, scale) - ref.noiseMeanSquare;
    return std::sqrt(std::max(0.0, ms)) / ref.mean;
}

// Renders passes 1..passes; atPassEnd(pass, film) runs after every pass and returns the seconds
// it spent, which are left out of the render time it is given next.
template <typename AtPassEnd>
void render(const std::shared_ptr<const Scene>& scene, int w, int h, int passes, uint32_t seed, AtPassEnd atPassEnd)
{
    auto film = std::make_shared<Film>(w, h, 1);
    SessionSetup setup = cornell::boxSession(scene, film, Engine::PathTracer, passes);
    // The path length is fixed here so that references and measured images share the same limit.
    // Changing it makes reference files written earlier unfit for comparison.
    setup.settings.maxBounces = 8;
    setup.settings.seed = seed;
    // Both are captured by reference in the callback below. `start` gets its real value just
    // before the session starts, so building the session is not counted.
    double start = 0.0, excluded = 0.0;
    setup.notify = [&](const RenderProgress& p) {
        if (p.kind == ProgressPassEnd) {
            const double t0 = nowSeconds();
            // Time spent in earlier callbacks is taken off. If pass 1 ends at 10 ms, its callback
            // takes 4 ms and pass 2 ends at 24 ms on the clock, pass 2 is reported at 20 ms.
            atPassEnd(p.pass, t0 - start - excluded, *film);
            excluded += nowSeconds() - t0;
        }
        return 1;
    };
    Session session(std::move(setup));
    start = nowSeconds();
    session.start();
    // The wait has to come before the function returns: the callback holds references to this
    // function's locals and to the caller's callback.
    session.wait();
    if (!session.failure().empty())
        std::fprintf(stderr, "bench_cornell_rmse: the render failed: %s\n", session.failure().c_str());
}

// n & (n - 1) clears the lowest set bit, which leaves nothing only for a power of two: 8 & 7 = 0,
// but 12 & 11 = 8. The first test rules out zero and negative numbers. 1 counts as a power of two,
// so curves begin at the first pass.
bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Accepts sides from 1 to 8192, which keeps the pixel count and three times that count within an
// int. The outputs may have been written even when the result is false, and text after the second
// number is ignored.
bool parseSize(const char* text, int& w, int& h)
{
    return std::sscanf(text, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 8192 && h <= 8192;
}

// Two independent halves of a reference of `passes` passes, seeds 1 and 2.
bool writeReference(const std::shared_ptr<const Scene>& scene, int w, int h, int passes, const std::string& prefix)
{
    for (uint32_t seed : {1u, 2u}) {
        Image img;
        double seconds = 0.0;
        // An odd count loses a pass: 5 passes make two halves of 2. The caller asks for at least
        // 2, so each half has at least one.
        render(scene, w, h, passes / 2, seed, [&](int pass, double elapsed, const Film& film) {
            // The film accumulates, so the state after the last pass holds the whole half and the
            // earlier passes need no copy.
            if (pass == passes / 2) {
                img = filmImage(film);
                seconds = elapsed;
            }
        });
        const std::string path = prefix + (seed == 1 ? "-a.exr" : "-b.exr");
        if (!writeExr(path, img))
            return false;
        std::printf("reference ours %dx%d spp=%d seed=%u s=%.2f %s\n", w, h, passes / 2, seed, seconds, path.c_str());
    }
    return true;
}

// One curve point per power of two up to maxPasses: "point ours WxH spp ms rmse".
bool writeCurve(const std::shared_ptr<const Scene>& scene, int w, int h, int maxPasses, uint32_t seed, const Reference& ref,
                const std::string& lastPath)
{
    // Checked before the first render, so a mismatch costs no time, and needed because
    // relativeRmse() does not check sizes itself.
    if (ref.image.width != w || ref.image.height != h) {
        std::fprintf(stderr, "bench_cornell_rmse: the reference is %dx%d, not %dx%d\n", ref.image.width, ref.image.height, w, h);
        return false;
    }
    // Warm-up: the worker threads start and the pages of the scene are touched.
    render(scene, w, h, 2, seed + 1000, [](int, double, const Film&) {});
    Image last;
    render(scene, w, h, maxPasses, seed, [&](int pass, double elapsed, const Film& film) {
        // The last pass is measured even when it is no power of two: 100 passes give points at 1,
        // 2, 4, up to 64, and then 100.
        if (!isPowerOfTwo(pass) && pass != maxPasses)
            return;
        Image img = filmImage(film);
        // readPoints() parses exactly this line: the word \"point\", renderer, size, then spp=,
        // ms= and rmse= in that order. Change the two together.
        std::printf("point ours %dx%d spp=%d ms=%.3f rmse=%.6f\n", w, h, pass, 1000.0 * elapsed, relativeRmse(img, ref));
        // Flushed at each point so that a long run shows its progress when the output goes to a
        // pipe or file.
        std::fflush(stdout);
        if (pass == maxPasses)
            last = std::move(img);
    });
    // An empty path means that no last image is wanted, which counts as success.
    return lastPath.empty() || writeExr(lastPath, last);
}

// The scale that brings the second reference to the first one's units, what remains between the
// two, and each renderer's final image against the other's reference.
bool match(const Reference& ours, const Reference& cycles, const Image& oursLast, const Image& cyclesLast)
{
    if (!sameSize(ours.image, cycles.image) || !sameSize(ours.image, oursLast) || !sameSize(ours.image, cyclesLast))
        return false;
    // Matches the overall brightness only: means of 0.5 for ours and 2.0 for Cycles give k = 0.25.
    // Differences in colour stay visible in the channel means. readReference() has made sure that
    // neither mean is zero.
    const double k = ours.mean / cycles.mean;
    const Rgb mo = channelMeans(ours.image), mc = channelMeans(cycles.image);
    // The references' difference holds both references' noise and what truly differs.
    const double raw = meanSquare(ours.image, cycles.image, k);
    // The Cycles reference enters the difference multiplied by k, so its mean square noise enters
    // multiplied by k squared. The noises of the two references are independent and add up.
    const double noise = ours.noiseMeanSquare + k * k * cycles.noiseMeanSquare;
    const int w = ours.image.width, h = ours.image.height;
    std::printf("match %dx%d scale=%.6g (ours per Cycles unit), channel means ours/(scale x Cycles) R %.4f G %.4f B %.4f\n",
                w, h, k, mo.r / (k * mc.r), mo.g / (k * mc.g), mo.b / (k * mc.b));
    std::printf("match %dx%d relative RMSE between the normalised references %.4f, of which their noise %.4f "
                "(ours %.4f, Cycles %.4f), beyond the noise %.4f\n",
                w, h, std::sqrt(raw) / ours.mean, std::sqrt(noise) / ours.mean, std::sqrt(ours.noiseMeanSquare) / ours.mean,
                std::sqrt(cycles.noiseMeanSquare) / cycles.mean, std::sqrt(std::max(0.0, raw - noise)) / ours.mean);
    // An image judged against the other renderer's reference must first be brought to that
    // reference's units: ours is multiplied by 1 / k, the Cycles image by k.
    std::printf("cross %dx%d ours-vs-ours=%.4f ours-vs-cycles=%.4f cycles-vs-cycles=%.4f cycles-vs-ours=%.4f\n", w, h,
                relativeRmse(oursLast, ours), relativeRmse(oursLast, cycles, 1.0 / k), relativeRmse(cyclesLast, cycles),
                relativeRmse(cyclesLast, ours, k));
    return true;
}

// One point of a curve: the passes done, the render time up to there in milliseconds and the
// relative RMSE reached. A curve is a vector of these in order of rising spp.
struct Point {
    int spp = 0;
    double ms = 0.0;
    double rmse = 0.0;
};

// Takes its values by copy because it sorts them. An even count gives the mean of the middle two:
// 3, 1, 2, 10 gives 2.5. An empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    if (v.empty())
        return 0.0;
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Time (and samples) at which the curve reaches the target, interpolating log(RMSE) against
// log(time) between the two points around it; false when the curve does not reach it.
bool timeToReach(const std::vector<Point>& curve, double target, double& ms, double& spp)
{
    // The points must be in order of rising sample count. The first crossing wins, so a later rise
    // of a noisy curve above the target changes nothing.
    for (size_t i = 0; i + 1 < curve.size(); ++i) {
        const Point& a = curve[i];
        const Point& b = curve[i + 1];
        // No earlier point exists to interpolate from, so a curve that starts at or below the
        // target reports its first point. The true time may be shorter.
        if (i == 0 && a.rmse <= target) {
            ms = a.ms;
            spp = a.spp;
            return true;
        }
        // Logarithms need positive values, and relativeRmse() can return exactly 0. The test also
        // keeps a target of 0 away from the logarithm, as b.rmse cannot be both positive and at
        // most 0.
        if (a.rmse > target && b.rmse <= target && a.rmse > 0 && b.rmse > 0 && a.ms > 0 && b.ms > 0) {
            // The fraction of the way from a to b on the log scale. For a target of 0.05 between 4
            // spp, 100 ms, 0.08 and 8 spp, 200 ms, 0.04 it is about 0.678, which gives 160 ms and
            // 6.4 samples.
            const double f = (std::log(target) - std::log(a.rmse)) / (std::log(b.rmse) - std::log(a.rmse));
            ms = std::exp(std::log(a.ms) + f * (std::log(b.ms) - std::log(a.ms)));
            spp = std::exp(std::log(double(a.spp)) + f * (std::log(double(b.spp)) - std::log(double(a.spp))));
            return true;
        }
    }
    return false;
}

// The points of several runs: per renderer, size and sample count the medians of time and RMSE.
using CurveKey = std::pair<std::string, std::string>;  // renderer, size
std::map<CurveKey, std::vector<Point>> readPoints(std::istream& in, int& runs)
{
    // The sample count is an int in the key so that the map orders it by number; as text, 16 would
    // come before 2. The curves filled from this map below are therefore sorted the way
    // timeToReach() needs them.
    std::map<std::tuple<std::string, std::string, int>, std::pair<std::vector<double>, std::vector<double>>> samples;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string tag, renderer, size, spp, ms, rmse;
        // Lines that are not points are skipped without complaint, so the file may also contain
        // the other output of the verbs.
        if (!(words >> tag >> renderer >> size >> spp >> ms >> rmse) || tag != "point")
            continue;
        // rfind() with position 0 tests whether the word starts with the prefix. The offsets 4, 3
        // and 5 below skip these same prefixes.
        if (spp.rfind("spp=", 0) != 0 || ms.rfind("ms=", 0) != 0 || rmse.rfind("rmse=", 0) != 0)
            continue;
        auto& s = samples[{renderer, size, std::atoi(spp.c_str() + 4)}];
        s.first.push_back(std::atof(ms.c_str() + 3));
        s.second.push_back(std::atof(rmse.c_str() + 5));
    }
    std::map<CurveKey, std::vector<Point>> curves;
    runs = 0;
    for (const auto& [key, s] : samples) {
        curves[{std::get<0>(key), std::get<1>(key)}].push_back({std::get<2>(key), median(s.first), median(s.second)});
        // The largest number of repeats found for a point. It is used for the heading only; a
        // point with fewer repeats still gets the median of what it has.
        runs = std::max(runs, int(s.first.size()));
    }
    return curves;
}

// Returns the program's exit status. A renderer without points for a size does not fail the table;
// its column then reads \"not reached\".
int table(const std::string& pointsPath, const std::vector<double>& targets)
{
    std::ifstream in(pointsPath);
    if (!in) {
        std::fprintf(stderr, "bench_cornell_rmse: cannot read %s\n", pointsPath.c_str());
        return 1;
    }
    int runs = 0;
    const auto curves = readPoints(in, runs);
    // The curves are ordered by renderer first, so a size can turn up once for each renderer and
    // has to be collected without repeats.
    std::vector<std::string> sizes;
    for (const auto& [key, curve] : curves)
        if (std::find(sizes.begin(), sizes.end(), key.second) == sizes.end())
            sizes.push_back(key.second);
    // Sizes are sorted by pixel count because as text 1024x1024 would come before 192x192. A size
    // that does not parse counts as 0 pixels and goes first.
    auto pixels = [](const std::string& size) {
        int w = 0, h = 0;
        return parseSize(size.c_str(), w, h) ? long(w) * long(h) : 0L;
    };
    std::sort(sizes.begin(), sizes.end(), [&](const std::string& a, const std::string& b) { return pixels(a) < pixels(b); });
    std::printf("Time to reach a relative RMSE (medians of %d runs; log-log interpolation between powers of two)\n", runs);
    std::printf("  %-9s %7s  %20s  %20s  %11s\n", "size", "RMSE", "ours ms (spp)", "Cycles ms (spp)", "ours/Cycles");
    for (const std::string& size : sizes) {
        const auto ours = curves.find({"ours", size});
        const auto cycles = curves.find({"cycles", size});
        for (double target : targets) {
            double om = 0, os = 0, cm = 0, cs = 0;
            const bool o = ours != curves.end() && timeToReach(ours->second, target, om, os);
            const bool c = cycles != curves.end() && timeToReach(cycles->second, target, cm, cs);
            // These texts stand unless the curve reaches the target, and the ratio is filled in
            // only when both curves do. A ratio below 1 means ours was faster: 50 ms against 100
            // ms prints 0.50.
            char oText[32] = "not reached", cText[32] = "not reached", ratio[32] = "-";
            if (o)
                std::snprintf(oText, sizeof oText, "%.1f (%.*f)", om, os < 10 ? 1 : 0, os);
            if (c)
                std::snprintf(cText, sizeof cText, "%.1f (%.*f)", cm, cs < 10 ? 1 : 0, cs);
            if (o && c)
                std::snprintf(ratio, sizeof ratio, "%.2f", om / cm);
            std::printf("  %-9s %6.1f%%  %20s  %20s  %11s\n", size.c_str(), 100.0 * target, oText, cText, ratio);
        }
    }
    std::printf("Curves (spp: ms, relative RMSE)\n");
    for (const auto& [key, curve] : curves) {
        std::printf("  %-6s %-9s", key.first.c_str(), key.second.c_str());
        for (const Point& p : curve)
            std::printf(" %d: %.1f, %.4f;", p.spp, p.ms, p.rmse);
        std::printf("\n");
    }
    return 0;
}

// This renderer alone: a 192x192 reference of 512 passes and the curve up to 32 passes.
int alone(const std::shared_ptr<const Scene>& scene)
{
    const int w = 192, h = 192;
    Image a, b;
    // The two halves use seeds 1 and 2 with 256 passes each, which together make the 512 passes of
    // the reference.
    for (uint32_t seed : {1u, 2u})
        render(scene, w, h, 256, seed, [&](int pass, double, const Film& film) {
            if (pass == 256)
                (seed == 1 ? a : b) = filmImage(film);
        });
    const Reference ref = makeReference(a, b);
    std::vector<Point> curve;
    // An unmeasured render first, so that start-up costs do not fall on the curve's first points.
    render(scene, w, h, 2, 1000, [](int, double, const Film&) {});
    // Seed 0 is used by neither half of the reference. With a shared seed the noise would be
    // correlated, and subtracting the reference's noise would no longer be right.
    render(scene, w, h, 32, 0, [&](int pass, double elapsed, const Film& film) {
        if (isPowerOfTwo(pass))
            curve.push_back({pass, 1000.0 * elapsed, relativeRmse(filmImage(film), ref)});
    });
    std::printf("bench_cornell_rmse: Cornell box %dx%d, 4 threads, 8 bounces, against a reference of 512 passes\n", w, h);
    // Monte Carlo error falls with the square root of the sample count, so the last column should
    // stay about level: 0.4 after 4 passes and 0.2 after 16 both give 0.8. A drift points to an
    // error that more samples do not average out in that way.
    for (const Point& p : curve)
        std::printf("  %2d passes: %7.1f ms, relative RMSE %.4f, RMSE x sqrt(passes) %.3f\n", p.spp, p.ms, p.rmse,
                    p.rmse * std::sqrt(double(p.spp)));
    double ms = 0, spp = 0;
    if (timeToReach(curve, 0.1, ms, spp))
        std::printf("  10%% relative RMSE after %.1f ms (%.1f passes); bench/cornell_rmse.sh compares with Cycles\n", ms, spp);
    return 0;
}

// Time to relative RMSEs 0.05 and 0.02 against a reference of refPasses passes (two halves) on
// the named scene: per run the curve at every power of two up to maxPasses, then the medians.
// With a prefix, the reference halves PREFIX-a.exr and PREFIX-b.exr are read when they exist at
// this size (written otherwise) and the first run's last image goes to PREFIX-last.exr, for the
// regions and hot verbs.
int converge(const std::string& name, int w, int h, int refPasses, int maxPasses, int runs, const std::string& prefix)
{
    std::vector<Mesh> meshes;
    std::shared_ptr<const Scene> scene;
    if (name == "area")
        scene = cornell::cornellBox(meshes);
    else if (name == "glow")
        scene = cornell::cornellGlowBox();
    else {
        std::fprintf(stderr, "bench_cornell_rmse: no scene %s (area, glow)\n", name.c_str());
        return 2;
    }
    Image a, b;
    double refSeconds = 0.0;
    // The tests run in this order so that absent files are not reported as read errors. When any
    // of them fails, both halves are rendered anew and replace whatever was read. The pass count
    // of kept files is not known here, so REF-PASSES has no effect on them; use another prefix for
    // another count.
    const bool kept = !prefix.empty() && std::filesystem::exists(prefix + "-a.exr") && std::filesystem::exists(prefix + "-b.exr") &&
                      readExr(prefix + "-a.exr", a) && readExr(prefix + "-b.exr", b) && a.width == w && a.height == h &&
                      sameSize(a, b);
    if (!kept) {
        for (uint32_t seed : {1u, 2u})
            render(scene, w, h, refPasses / 2, seed, [&](int pass, double elapsed, const Film& film) {
                if (pass == refPasses / 2) {
                    (seed == 1 ? a : b) = filmImage(film);
                    refSeconds += elapsed;
                }
            });
        // The halves are stored before the measurement starts, and the run ends here if they
        // cannot be.
        if (!prefix.empty() && !(writeExr(prefix + "-a.exr", a) && writeExr(prefix + "-b.exr", b)))
            return 1;
    }
    const Reference ref = makeReference(a, b);
    if (kept)
        std::printf("converge %s %dx%d reference kept from %s-a.exr and -b.exr, its own noise %.4f\n", name.c_str(), w, h,
                    prefix.c_str(), std::sqrt(ref.noiseMeanSquare) / ref.mean);
    else
        std::printf("converge %s %dx%d reference %d passes in %.1f s, its own noise %.4f\n", name.c_str(), w, h, refPasses,
                    refSeconds, std::sqrt(ref.noiseMeanSquare) / ref.mean);
    render(scene, w, h, 2, 1000, [](int, double, const Film&) {});
    const std::vector<double> targets = {0.05, 0.02};
    // Indexed by target; each inner list gets one entry for each run that reached that target.
    std::vector<std::vector<double>> times(targets.size()), passes(targets.size());
    std::vector<double> passMs;
    for (int run = 0; run < runs; ++run) {
        std::vector<Point> curve;
        double lastMs = 0.0;
        // The run seeds count up from 100, clear of the reference's 1 and 2, so each run is
        // independent of the reference and of the other runs.
        render(scene, w, h, maxPasses, uint32_t(100 + run), [&](int pass, double elapsed, const Film& film) {
            lastMs = 1000.0 * elapsed;
            // Unlike the curve verb, the final pass gives a point only if it is a power of two:
            // with 100 passes the curve ends at 64, while the time per pass still covers all 100.
            if (isPowerOfTwo(pass))
                curve.push_back({pass, 1000.0 * elapsed, relativeRmse(filmImage(film), ref)});
            if (pass == maxPasses && run == 0 && !prefix.empty())
                writeExr(prefix + "-last.exr", filmImage(film));
        });
        passMs.push_back(lastMs / maxPasses);
        std::printf("  run %d:", run);
        for (const Point& p : curve)
            std::printf(" %d: %.0f ms %.4f;", p.spp, p.ms, p.rmse);
        std::printf("\n");
        for (size_t t = 0; t < targets.size(); ++t) {
            double ms = 0, spp = 0;
            if (timeToReach(curve, targets[t], ms, spp)) {
                times[t].push_back(ms);
                passes[t].push_back(spp);
            }
        }
    }
    std::printf("converge %s %dx%d: %.2f ms a pass (median of %d runs)\n", name.c_str(), w, h, median(passMs), runs);
    for (size_t t = 0; t < targets.size(); ++t) {
        // A time is given only when every run reached the target. The median of just the runs that
        // got there, say 2 of 3, would leave out the slowest and look too good.
        if (times[t].size() == size_t(runs))
            std::printf("converge %s %dx%d: relative RMSE %.2f after %.0f ms (%.0f passes)\n", name.c_str(), w, h, targets[t],
                        median(times[t]), median(passes[t]));
        else
            std::printf("converge %s %dx%d: relative RMSE %.2f not reached in %d passes\n", name.c_str(), w, h, targets[t],
                        maxPasses);
    }
    return 0;
}

// Isolated hot pixels removed: a pixel brighter (in luminance) than 4x the median of its 3x3
// neighbourhood and 2x the image's mean luminance takes that median's colour.
Image withoutHotPixels(const Image& img)
{
    // The tests read `img` and the changes go to `out`, so a replaced pixel does not influence the
    // medians of its neighbours and the scan order does not matter.
    Image out = img;
    const int w = img.width, h = img.height;
    std::vector<float> lum(size_t(w) * size_t(h));
    double total = 0.0;
    for (size_t i = 0; i < lum.size(); ++i) {
        // The Rec. 709 luminance weights for linear RGB; regions() uses the same ones.
        lum[i] = 0.2126f * img.rgb[3 * i] + 0.7152f * img.rgb[3 * i + 1] + 0.0722f * img.rgb[3 * i + 2];
        total += lum[i];
    }
    const double meanLum = lum.empty() ? 0.0 : total / double(lum.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::vector<std::pair<float, int>> around;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    // Clamping repeats edge pixels, so there are nine entries everywhere. At a
                    // corner the pixel itself is counted four times, still short of the five
                    // needed to make it the median by itself.
                    const int xx = std::clamp(x + dx, 0, w - 1), yy = std::clamp(y + dy, 0, h - 1);
                    around.push_back({lum[size_t(yy) * size_t(w) + size_t(xx)], yy * w + xx});
                }
            // Places the middle of the nine values at index 4 without a full sort. The index in
            // each pair tells which pixel the median belongs to, and settles ties.
            std::nth_element(around.begin(), around.begin() + 4, around.end());
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            // The first test finds pixels that stand out from their surroundings, the second
            // spares dark areas where four times almost nothing is still little. With luminance 5
            // and a median of 1, an image mean of 2 lets the pixel be replaced, a mean of 3 does
            // not. A bright patch that fills five of the nine places raises the median and stays.
            if (lum[i] > 4.0f * around[4].first && lum[i] > 2.0 * meanLum)
                for (int c = 0; c < 3; ++c)
                    out.rgb[3 * i + size_t(c)] = img.rgb[3 * size_t(around[4].second) + size_t(c)];
        }
    return out;
}

// The ratio of two images' mean luminance over an n x n grid of regions (top row first).
int regions(const Image& a, const Image& b, int n)
{
    if (!sameSize(a, b))
        return 1;
    std::vector<double> sa(size_t(n * n), 0.0), sb(size_t(n * n), 0.0);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const size_t i = size_t(y) * size_t(a.width) + size_t(x);
            // Integer division assigns each pixel to one region and stays below n, since y <
            // height. With 192 rows and n = 4, row 47 gives 188 / 192 = 0 and row 48 gives 1.
            // Sides that n does not divide give regions of slightly different size.
            const size_t r = size_t(y * n / a.height) * size_t(n) + size_t(x * n / a.width);
            // Sums are enough: a region covers the same pixels in both images, so the ratio of the
            // sums is the ratio of the means.
            sa[r] += 0.2126 * a.rgb[3 * i] + 0.7152 * a.rgb[3 * i + 1] + 0.0722 * a.rgb[3 * i + 2];
            sb[r] += 0.2126 * b.rgb[3 * i] + 0.7152 * b.rgb[3 * i + 1] + 0.0722 * b.rgb[3 * i + 2];
        }
    double worst = 0.0;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            const size_t k = size_t(r * n + c);
            // A region that is black in b has no ratio; it prints 0 and counts as a difference of
            // 100 %.
            const double q = sb[k] > 0.0 ? sa[k] / sb[k] : 0.0;
            worst = std::max(worst, std::fabs(q - 1.0));
            std::printf(" %6.3f", q);
        }
        std::printf("\n");
    }
    std::printf("regions: worst difference %.1f %%\n", 100.0 * worst);
    return 0;
}

void usage()
{
    std::printf("usage: bench_cornell_rmse                                  this renderer alone, 192x192\n"
                "       bench_cornell_rmse reference WxH PASSES PREFIX       two halves PREFIX-a.exr, PREFIX-b.exr\n"
                "       bench_cornell_rmse curve WxH PASSES SEED REF-A REF-B [LAST.exr]\n"
                "       bench_cornell_rmse rmse IMAGE REF-A REF-B\n"
                "       bench_cornell_rmse match OURS-A OURS-B CYCLES-A CYCLES-B OURS-LAST CYCLES-LAST\n"
                "       bench_cornell_rmse table POINTS-FILE [TARGET...]     targets as fractions, e.g. 0.05\n"
                "       bench_cornell_rmse converge area|glow WxH REF-PASSES MAX-PASSES [RUNS [PREFIX]]\n"
                "       bench_cornell_rmse regions IMAGE-A IMAGE-B [N]          mean luminance ratios A/B on N x N regions\n"
                "       bench_cornell_rmse hot IMAGE REF-A REF-B             RMSE after removing isolated hot pixels\n"
                "       bench_cornell_rmse pixel X Y PASSES                  one glow-box pixel's samples\n");
}

}  // namespace

// Each verb checks the number and range of its arguments in its own condition. When that fails,
// control falls through to the check at the end, which prints the usage and returns 2. Otherwise 0
// means done and 1 means that a file, size or render step failed.
int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string verb = args.empty() ? "" : args[0];
    int w = 0, h = 0;
    std::vector<Mesh> meshes;
    if (verb.empty())
        return alone(cornell::cornellBox(meshes));
    // At least 2 passes, because each half gets half of them.
    if (verb == "reference" && args.size() == 4 && parseSize(args[1].c_str(), w, h) && std::atoi(args[2].c_str()) >= 2)
        return writeReference(cornell::cornellBox(meshes), w, h, std::atoi(args[2].c_str()), args[3]) ? 0 : 1;
    if (verb == "curve" && (args.size() == 6 || args.size() == 7) && parseSize(args[1].c_str(), w, h) &&
        std::atoi(args[2].c_str()) >= 1) {
        Reference ref;
        // The reference is read before anything is rendered, so a bad path fails at once.
        if (!readReference(args[4], args[5], ref))
            return 1;
        const uint32_t seed = uint32_t(std::strtoul(args[3].c_str(), nullptr, 10));
        return writeCurve(cornell::cornellBox(meshes), w, h, std::atoi(args[2].c_str()), seed, ref,
                          args.size() == 7 ? args[6] : "") ? 0 : 1;
    }
    if (verb == "rmse" && args.size() == 4) {
        Reference ref;
        Image img;
        if (!readReference(args[2], args[3], ref) || !readExr(args[1], img) || !sameSize(img, ref.image))
            return 1;
        // Prints the bare number, easy for a script to pick up.
        std::printf("%.6f\n", relativeRmse(img, ref));
        return 0;
    }
    if (verb == "match" && args.size() == 7) {
        Reference ours, cycles;
        Image oursLast, cyclesLast;
        if (!readReference(args[1], args[2], ours) || !readReference(args[3], args[4], cycles) || !readExr(args[5], oursLast) ||
            !readExr(args[6], cyclesLast))
            return 1;
        return match(ours, cycles, oursLast, cyclesLast) ? 0 : 1;
    }
    if (verb == "table" && args.size() >= 2) {
        std::vector<double> targets;
        for (size_t i = 2; i < args.size(); ++i)
            targets.push_back(std::atof(args[i].c_str()));
        // The default targets are relative errors of 10, 5 and 2 percent.
        if (targets.empty())
            targets = {0.1, 0.05, 0.02};
        return table(args[1], targets);
    }
    // RUNS defaults to 3 and is raised to 1 if smaller, so the medians have at least one run to
    // work on.
    if (verb == "converge" && args.size() >= 5 && args.size() <= 7 && parseSize(args[2].c_str(), w, h) &&
        std::atoi(args[3].c_str()) >= 2 && std::atoi(args[4].c_str()) >= 1)
        return converge(args[1], w, h, std::atoi(args[3].c_str()), std::atoi(args[4].c_str()),
                        args.size() >= 6 ? std::max(1, std::atoi(args[5].c_str())) : 3, args.size() == 7 ? args[6] : "");
    if (verb == "regions" && (args.size() == 3 || args.size() == 4)) {
        Image a, b;
        if (!readExr(args[1], a) || !readExr(args[2], b))
            return 1;
        // The grid defaults to 4 x 4. Text that is not a number reads as 0 and is clamped to 1, a
        // single region over the whole image.
        return regions(a, b, args.size() == 4 ? std::clamp(std::atoi(args[3].c_str()), 1, 64) : 4);
    }
    if (verb == "hot" && args.size() == 4) {
        Image a, b, img;
        if (!readExr(args[2], a) || !readExr(args[3], b) || !readExr(args[1], img) || !sameSize(a, b) || !sameSize(img, a))
            return 1;
        // The halves are filtered before they are averaged, so the noise taken from their
        // difference is that of filtered images too, matching the filtered test image. The output
        // is the plain error first, then the error after filtering.
        const Reference ref = makeReference(withoutHotPixels(a), withoutHotPixels(b));
        std::printf("%.6f %.6f\n", relativeRmse(img, makeReference(a, b)), relativeRmse(withoutHotPixels(img), ref));
        return 0;
    }
    // The samples of one pixel of the glow box (x, y from the top left) over PASSES passes:
    // their mean, spread, quantiles and largest values.
    if (verb == "pixel" && args.size() == 4 && std::atoi(args[3].c_str()) >= 1) {
        const int px = std::atoi(args[1].c_str()), py = std::atoi(args[2].c_str()), n = std::atoi(args[3].c_str());
        double prev = 0.0;
        std::vector<double> v;
        render(cornell::cornellGlowBox(), 192, 192, n, 7, [&](int pass, double, const Film& film) {
            const ChannelMultipliers ones{1, 1, 1, 1, 1, 1, 1, 1, 1};
            // The film holds the mean of the passes so far, so mean times pass count is their sum,
            // and the step from the previous sum is this pass's sample. A mean of 2 after 3 passes
            // and 2.5 after 4 gives 10 - 6 = 4. Only green is followed, and 191 - py turns the row
            // from the top into the film's row from the bottom.
            const double sum = film.combined(px, 191 - py, ones).g * pass;
            v.push_back(sum - prev);
            prev = sum;
        });
        // The quantiles below are read off by position and need the samples in rising order.
        std::sort(v.begin(), v.end());
        double m = 0, m2 = 0;
        for (double x : v) { m += x; m2 += x * x; }
        m /= n; m2 /= n;
        // The variance is the mean of the squares minus the square of the mean. Rounding can push
        // it just below zero when the samples are nearly equal, hence the clamp before the root.
        std::printf("mean %.2f std %.2f\n", m, std::sqrt(std::max(0.0, m2 - m * m)));
        // Steps of 5 percent. The last step would index one past the end, q * n / 20 = n, and is
        // held at the largest sample.
        for (int q = 0; q <= 20; ++q)
            std::printf("q%.2f %.2f\n", q / 20.0, v[std::min(size_t(n - 1), size_t(q * n / 20))]);
        std::printf("top:");
        for (int k = 1; k <= 10; ++k)
            std::printf(" %.1f", v[size_t(n - k)]);
        std::printf("\n");
        return 0;
    }
    // ./zem bench hands every benchmark the same arguments; other benchmarks' arguments are not ours.
    if (verb == "reference" || verb == "curve" || verb == "rmse" || verb == "match" || verb == "table" || verb == "converge" ||
        verb == "regions" || verb == "hot" || verb == "pixel") {
        usage();
        return 2;
    }
    return 0;
}
