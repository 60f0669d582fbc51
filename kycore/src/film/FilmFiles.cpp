/*
 * Writes films as Radiance, OpenEXR and native files, and reads the native ones back. The EXR and
 * native writers fill a temporary file beside the target and rename it over the target only once
 * it is complete, so a failed write leaves the old file as it was. The native format stores the
 * film's raw sums and counts instead of means, followed by a checksum over all bytes before it.
 * The reader checks the header, the exact file size, the checksum and the values, in that order,
 * before it hands a film to the caller.
 */
#include "kycore/FilmFiles.h"

#include "kycore/Checksum.h"

#include "kycore/HdrFiles.h"
#include "kycore/InputFile.h"
#include "kycore/OutputFile.h"

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kycore {

namespace fs = std::filesystem;

namespace {

// A fresh temporary file beside the target (same folder, so the rename is atomic); empty when
// the folder takes none.
fs::path temporaryBeside(const fs::path& target)
{
    fs::path temp;
    const int fd = createTempBeside(target, temp);
    if (fd < 0)
        return {};
    ::close(fd);
    // Only the descriptor is closed; the file stays on disk to reserve its name. The caller owns
    // it from here and must rename or remove it.
    return temp;
}

// Uses up the temporary file either way: it becomes the target or is removed. The permissions are
// set before the rename, so the target never appears under its name with those of the temporary
// file.
Result moveIntoPlace(const fs::path& temp, const fs::path& target)
{
    adoptTargetPermissions(temp, target);
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return Result::failure("could not replace " + target.string() + ": " + ec.message());
    }
    return Result::success();
}

// Expects pixels bottom row first, with spec.nchannels floats per pixel and a height of at least
// 1. Every failure after the temporary file exists removes it before returning.
Result writeWithOiio(const char* format, const fs::path& path, const OIIO::ImageSpec& spec, const std::vector<float>& pixels)
{
    const fs::path temp = temporaryBeside(path);
    if (temp.empty())
        return Result::failure("could not write " + path.string() + ": " + describeWriteError(path, errno));
    std::error_code ec;
    auto out = OIIO::ImageOutput::create(format);
    if (!out) {
        fs::remove(temp, ec);
        return Result::failure(std::string("no writer for ") + format);
    }
    if (!out->open(temp.string(), spec)) {
        const std::string err = out->geterror();
        fs::remove(temp, ec);
        return Result::failure("could not write " + path.string() + ": " + err);
    }
    // Film rows count from the bottom, image files from the top: write the last row first.
    const size_t stride = size_t(spec.width) * size_t(spec.nchannels) * sizeof(float);
    // The pointer starts at the last row and the negative stride steps back. With three rows of S
    // bytes it reads at 2S, S and 0.
    const bool ok = out->write_image(OIIO::TypeDesc::FLOAT,
                                     reinterpret_cast<const char*>(pixels.data()) + stride * size_t(spec.height - 1),
                                     OIIO::AutoStride, -OIIO::stride_t(stride));
    std::string err = ok ? std::string() : out->geterror();
    // Closing writes what is still buffered: it fails on a full disk too.
    const bool closed = out->close();
    if (ok && !closed)
        err = out->geterror();
    if (!ok || !closed) {
        // errno is saved first because removing the file may overwrite it.
        const int cause = errno;
        fs::remove(temp, ec);
        return Result::failure("could not write " + path.string() + ": " + describeWriteError(path, cause)
                               + (err.empty() ? "" : " (" + err + ")"));
    }
    return moveIntoPlace(temp, path);
}

// Turns a user's name into one usable as an EXR layer. A missing or empty name falls back on the
// channel's number counted from 1, so index 0 gives Channel1.
std::string layerName(const std::vector<std::string>& names, int channel)
{
    std::string n = size_t(channel) < names.size() ? names[size_t(channel)] : std::string();
    if (n.empty())
        n = channel == kBackgroundChannel ? "Background" : "Channel" + std::to_string(channel + 1);
    // A dot separates layer from channel in EXR names, so one inside the name would split it:
    // "Key.Left 1" becomes "Key_Left_1". The unsigned cast keeps UTF-8 bytes above 127 from
    // counting as negative and being replaced.
    for (char& c : n)
        if (c == '.' || c == ' ' || static_cast<unsigned char>(c) < 32)
            c = '_';
    return n;
}

}  // namespace

// Returns one name per lighting channel and then the background. writeExrFile builds its channel
// list in the same order and pairs the two by index, so the orders must stay alike.
std::vector<std::string> exrLayerNames(const std::vector<std::string>& names, int lightingChannels)
{
    std::vector<int> channels;
    for (int c = 0; c < std::clamp(lightingChannels, 1, kLightingChannelCount); ++c)
        channels.push_back(c);
    channels.push_back(kBackgroundChannel);
    std::vector<std::string> layers;
    for (int c : channels) {
        const std::string base = layerName(names, c);
        // The names Key, Key and Key_2 become Key, Key_2 and Key_2_2: the third is taken by then,
        // so it gets a number of its own.
        std::string layer = base;
        // A name taken by an earlier layer gets the first free number: two layers of one name
        // would merge their channels in the file.
        for (int k = 2; std::find(layers.begin(), layers.end(), layer) != layers.end(); ++k)
            layer = base + "_" + std::to_string(k);
        layers.push_back(layer);
    }
    return layers;
}

namespace {

// FNV-1a over the bytes written, so a damaged file is refused.
struct Checksum {
    uint64_t h = kFnv1a64Start;
    // Each call continues from the last hash, so only the order of the bytes matters, not how they
    // are cut up. The writer can add chunks of rows and the reader the whole array, with equal
    // results.
    void add(const void* data, size_t n) { h = fnv1a64(data, n, h); }
};

// Eight bytes without a terminating zero, so they are copied and compared by length, not as a
// string.
constexpr char kMagic[8] = {'Z', 'E', 'M', 'I', 'M', 'A', 'G', 'E'};

#pragma pack(push, 1)
// Goes to disk as it lies in memory, in the byte order of the machine. Packing rules out padding,
// so sizeof is the exact header length in the file. Adding, moving or resizing a field changes the
// format for the versions already readable.
struct NativeHeader {
    char magic[8];
    uint32_t version;
    uint32_t width;
    uint32_t height;
    uint32_t lightingChannels;
    // Follows from lightingChannels, as 3 * (channels + 1) + 1. It is stored so that the reader
    // can refuse a header whose two values disagree.
    uint32_t floatsPerPixel;
    int32_t passes;
    uint64_t elapsedMs;
    float brightness, burn, saturation;
    float adaptationLuminance;
    uint32_t toneLocked;
    float multipliers[kChannelCount];
};
#pragma pack(pop)

// Checked before a film is allocated. As neither side may be zero, it also bounds width and height
// one by one, so their casts to int fit.
constexpr uint64_t kMaxPixels = 200ull * 1000 * 1000;
// Flags of a version 2 image.
constexpr uint32_t kNativeDenoiseFinal = 1u;

}  // namespace

namespace {

// The combined image of a film or a denoised film as a Radiance file, top row first.
template <typename Image>
Result writeCombinedHdr(const Image& image, const ChannelMultipliers& multipliers, const fs::path& path)
{
    const int w = image.width(), h = image.height();
    std::vector<float> pixels(size_t(w) * size_t(h) * 3);
    // Scales luminance so that kFileWhiteLuminance is stored as 1.0.
    const float toFile = 1.0f / kFileWhiteLuminance;
    // Film rows count from the bottom, the file's from the top.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = image.combined(x, y, multipliers);
            // In an image four rows high, film row 0 goes to file row 3. The flip is done here
            // because the pixels go straight to writeRadianceFile and not through writeWithOiio.
            float* p = &pixels[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 3];
            // The shared-exponent pixels of a Radiance file cannot hold negative values.
            p[0] = std::max(0.0f, c.r) * toFile;
            p[1] = std::max(0.0f, c.g) * toFile;
            p[2] = std::max(0.0f, c.b) * toFile;
        }
    return writeRadianceFile(path, w, h, pixels);
}

}  // namespace

Result writeHdrFile(const Film& film, const ChannelMultipliers& multipliers, const fs::path& path)
{
    return writeCombinedHdr(film, multipliers, path);
}

Result writeHdrFile(const DenoisedFilm& denoised, const ChannelMultipliers& multipliers, const fs::path& path)
{
    if (denoised.empty())
        return Result::failure("there is no denoised image to write");
    return writeCombinedHdr(denoised, multipliers, path);
}

// Writes the combined image, optional alpha, the noisy image when a denoised one is shown, each
// channel as a layer, and then the feature means and variance. With a denoised film the main R, G
// and B come from it, but every other value still comes from the noisy film.
Result writeExrFile(const Film& film, const ChannelMultipliers& multipliers, const fs::path& path, bool withAlpha,
                    const std::vector<std::string>& layerNames, const DenoisedFilm* denoised)
{
    const int w = film.width(), h = film.height();
    // The denoised film is read below at the film's own coordinates, so its size must be the same.
    if (denoised && (denoised->width() != w || denoised->height() != h || denoised->empty()))
        return Result::failure("the denoised image does not match the film");
    // The order of names is the order in which the pixel loop writes its values. An entry added
    // here needs a write at the same place there, or all later channels shift.
    std::vector<std::string> names = {"R", "G", "B"};
    if (withAlpha)
        names.push_back("A");
    if (denoised)
        names.insert(names.end(), {"Noisy.R", "Noisy.G", "Noisy.B"});
    std::vector<int> channels;
    for (int c = 0; c < film.lightingChannels(); ++c)
        channels.push_back(c);
    channels.push_back(kBackgroundChannel);
    const std::vector<std::string> layers = exrLayerNames(layerNames, film.lightingChannels());
    for (size_t i = 0; i < channels.size(); ++i) {
        const std::string& layer = layers[i];
        names.push_back(layer + ".R");
        names.push_back(layer + ".G");
        names.push_back(layer + ".B");
    }
    names.insert(names.end(), {"Albedo.R", "Albedo.G", "Albedo.B", "Normal.X", "Normal.Y", "Normal.Z", "Depth.Z",
                               "Variance.R", "Variance.G", "Variance.B"});
    // Two lighting channels with alpha and no denoised image make 3 + 1 + 9 + 10 = 23 floats per
    // pixel; a denoised image adds three.
    const size_t n = names.size();
    std::vector<float> pixels(size_t(w) * size_t(h) * n);
    const float toFile = 1.0f / kFileWhiteLuminance;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows stay bottom first here, because writeWithOiio turns them over.
            float* p = &pixels[(size_t(y) * size_t(w) + size_t(x)) * n];
            const Rgb c = film.combined(x, y, multipliers);
            const Rgb shown = denoised ? denoised->combined(x, y, multipliers) : c;
            *p++ = shown.r * toFile;
            *p++ = shown.g * toFile;
            *p++ = shown.b * toFile;
            if (withAlpha)
                *p++ = film.alpha(x, y);
            if (denoised) {
                *p++ = c.r * toFile;
                *p++ = c.g * toFile;
                *p++ = c.b * toFile;
            }
            for (int ch : channels) {
                // Layers hold each channel as weighted in the image, so they sum to it.
                const Rgb v = film.channelValue(x, y, ch) * (multipliers[size_t(ch)] * toFile);
                *p++ = v.r;
                *p++ = v.g;
                *p++ = v.b;
            }
            // Albedo, normal and depth are not luminances, so they are written without the unit
            // scale. The normal is a plain mean and can be shorter than 1 where the samples
            // disagree.
            const PixelFeatureMeans f = film.features(x, y);
            // The variance is that of the stored values (the square of the unit); -1 stays unknown.
            const Rgb var = pixelVariance(f);
            const auto fileVariance = [&](float v) { return v < 0.0f ? v : v * toFile * toFile; };
            for (float v : {f.albedo.r, f.albedo.g, f.albedo.b, f.normal.x, f.normal.y, f.normal.z, f.depth,
                            fileVariance(var.r), fileVariance(var.g), fileVariance(var.b)})
                *p++ = v;
        }
    // Half floats end at 65504 (11.7 million cd/m^2); the sun's disc goes far beyond, and a half
    // file would hold infinities there. Such images are written in full 32-bit floats.
    float largest = 0.0f;
    // All channels share one format, so a single large value decides for the whole file: a depth
    // of 70000 also forces 32-bit floats.
    for (float v : pixels)
        largest = std::max(largest, std::fabs(v));
    const bool fitsHalf = largest <= 65504.0f;
    OIIO::ImageSpec spec(w, h, int(n), fitsHalf ? OIIO::TypeDesc::HALF : OIIO::TypeDesc::FLOAT);
    spec.channelnames = names;
    // A is the fourth name when present, directly after R, G and B, hence index 3.
    spec.alpha_channel = withAlpha ? 3 : -1;
    spec.attribute("compression", "zip");
    // Records the scale, so a reader can multiply by it to get luminance back.
    spec.attribute("whiteLuminance", kFileWhiteLuminance);
    return writeWithOiio("openexr", path, spec, pixels);
}

// Writes header, flags, pixel sums, sample counts, features and checksum, in the order
// readNativeFile expects. A progress callback that returns false cancels the write, and the target
// then stays untouched.
Result writeNativeFile(const Film& film, const NativeImageInfo& info, const fs::path& path, const NativeProgress& progress)
{
    auto report = [&](int action, float complete) { return progress ? progress(action, complete) : true; };
    const fs::path temp = temporaryBeside(path);
    // The message is built by the caller before this runs, so errno is read before the removal can
    // change it. The callback's answer is ignored, as there is nothing left to cancel.
    auto fail = [&](const std::string& why) {
        std::error_code ec;
        fs::remove(temp, ec);
        report(NativeProgressFailed, 1.0f);
        return Result::failure(why);
    };
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (temp.empty() || !out)
        return fail("could not create a file beside " + path.string() + ": " + describeWriteError(path, errno));

    NativeHeader hdr{};
    std::memcpy(hdr.magic, kMagic, sizeof kMagic);
    hdr.version = kNativeImageVersion;
    hdr.width = uint32_t(film.width());
    hdr.height = uint32_t(film.height());
    hdr.lightingChannels = uint32_t(film.lightingChannels());
    hdr.floatsPerPixel = uint32_t(film.floatsPerPixel());
    hdr.passes = film.passes();
    hdr.elapsedMs = film.elapsedMs();
    hdr.brightness = info.tone.brightness;
    hdr.burn = info.tone.burn;
    hdr.saturation = info.tone.saturation;
    hdr.adaptationLuminance = info.adaptationLuminance;
    hdr.toneLocked = info.toneLocked ? 1u : 0u;
    for (int i = 0; i < kChannelCount; ++i)
        hdr.multipliers[i] = info.multipliers[size_t(i)];
    Checksum sum;
    // Every block is added to the sum in the order it is written, as the reader adds them in file
    // order.
    sum.add(&hdr, sizeof hdr);
    out.write(reinterpret_cast<const char*>(&hdr), sizeof hdr);
    // Kept outside the header so that its layout stays the same for version 1 files, which have no
    // flags.
    const uint32_t flags = info.denoiseFinal ? kNativeDenoiseFinal : 0u;
    sum.add(&flags, sizeof flags);
    out.write(reinterpret_cast<const char*>(&flags), sizeof flags);

    // The film in chunks of rows, reporting after each.
    const std::vector<float>& data = film.data();
    const std::vector<uint32_t>& counts = film.counts();
    const size_t rowFloats = size_t(film.width()) * size_t(film.floatsPerPixel());
    // A chunk is about a million floats, or 4 MiB. At 1920 pixels of 16 floats a row has 30720,
    // which gives 34 rows per chunk. A row longer than a chunk would give 0 and the loop would
    // never advance, so at least one row is taken.
    const int rowsPerChunk = std::max(1, int((1u << 20) / std::max<size_t>(1, rowFloats)));
    const int h = film.height();
    for (int y = 0; y < h; y += rowsPerChunk) {
        const int rows = std::min(rowsPerChunk, h - y);
        const char* bytes = reinterpret_cast<const char*>(data.data() + size_t(y) * rowFloats);
        const size_t n = size_t(rows) * rowFloats * sizeof(float);
        sum.add(bytes, n);
        out.write(bytes, std::streamsize(n));
        if (!out)
            return fail("could not write " + path.string() + ": " + describeWriteError(path, errno));
        // The rows take the bar to 0.95; the rest is left for the counts, features, checksum and
        // closing.
        if (!report(NativeProgressUpdate, 0.95f * float(y + rows) / float(h)))
            return fail("writing " + path.string() + " was cancelled");
    }
    const size_t countBytes = counts.size() * sizeof(uint32_t);
    sum.add(counts.data(), countBytes);
    out.write(reinterpret_cast<const char*>(counts.data()), std::streamsize(countBytes));
    const std::vector<float>& features = film.featureData();
    const size_t featureBytes = features.size() * sizeof(float);
    sum.add(features.data(), featureBytes);
    out.write(reinterpret_cast<const char*>(features.data()), std::streamsize(featureBytes));
    out.write(reinterpret_cast<const char*>(&sum.h), sizeof sum.h);
    // Buffered bytes may reach the disk only now, so the stream is tested after the flush and
    // again after closing, before the old file is replaced.
    out.flush();
    if (!out)
        return fail("could not write " + path.string() + ": " + describeWriteError(path, errno));
    out.close();
    if (out.fail())
        return fail("could not write " + path.string() + ": " + describeWriteError(path, errno));
    // The last point at which the callback can cancel. After the rename the new file is in place
    // and the answer is no longer used.
    if (!report(NativeProgressUpdate, 1.0f))
        return fail("writing " + path.string() + " was cancelled");
    Result r = moveIntoPlace(temp, path);
    report(r.ok ? NativeProgressFinished : NativeProgressFailed, 1.0f);
    return r;
}

// filmOut and infoOut are assigned only at the very end, so on failure the caller keeps what it
// had.
Result readNativeFile(const fs::path& path, std::shared_ptr<Film>& filmOut, NativeImageInfo& infoOut)
{
    // Regular files only: a pipe under the name must not block the reader.
    InputStatus status = InputStatus::Ok;
    const int fd = openInputFile(path, status);
    if (fd < 0)
        return Result::failure("cannot open " + path.string() + ": " + describeInput(status, path));
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // If the size cannot be had it counts as 0, and the file is refused by the header test.
    const uintmax_t size = ::fstat(fd, &st) == 0 ? uintmax_t(st.st_size) : 0;
    uint64_t offset = 0;
    // Reads exactly n bytes or fails, going on after short reads and interrupted calls; the end of
    // the file counts as failure. The offset carries over between calls, so blocks must be
    // requested in file order.
    auto readExact = [&](void* to, size_t n) {
        auto* p = static_cast<char*>(to);
        while (n > 0) {
            const ssize_t got = ::pread(fd, p, n, off_t(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            p += got;
            n -= size_t(got);
            offset += uint64_t(got);
        }
        return true;
    };
    NativeHeader hdr{};
    if (size < sizeof hdr || !readExact(&hdr, sizeof hdr))
        return Result::failure(path.string() + " is not a native image");
    if (std::memcmp(hdr.magic, kMagic, sizeof kMagic) != 0)
        return Result::failure(path.string() + " is not a native image");
    if (hdr.version < 1 || hdr.version > kNativeImageVersion)
        return Result::failure(path.string() + " has image version " + std::to_string(hdr.version) + ", this program reads "
                               + "1 to " + std::to_string(kNativeImageVersion));
    // Version 1 keeps the film's lighting only; version 2 adds flags after the header and the
    // denoiser's features after the sample counts.
    const bool withFeatures = hdr.version >= 2;
    // Widened before multiplying: 65536 by 65536 would wrap to 0 in 32 bits and pass the limit.
    const uint64_t pixels = uint64_t(hdr.width) * uint64_t(hdr.height);
    if (hdr.width == 0 || hdr.height == 0 || pixels > kMaxPixels || hdr.lightingChannels < 1
        || hdr.lightingChannels > uint32_t(kLightingChannelCount) || hdr.floatsPerPixel != 3 * (hdr.lightingChannels + 1) + 1
        || hdr.passes < 0)
        return Result::failure(path.string() + " has a damaged header");
    const uint64_t extra = withFeatures ? sizeof(uint32_t) + pixels * uint64_t(Film::kFeatureFloats) * sizeof(float) : 0;
    // An exact match is required before the film is allocated, so the arrays are only as large as
    // the file can fill. A version 1 image of one pixel and one light has 28 + 4 + 8 = 40 bytes
    // after the header.
    const uint64_t expected =
        sizeof hdr + pixels * hdr.floatsPerPixel * sizeof(float) + pixels * sizeof(uint32_t) + sizeof(uint64_t) + extra;
    if (size != expected)
        return Result::failure(path.string() + " is truncated or too long");
    uint32_t flags = 0;
    if (withFeatures && !readExact(&flags, sizeof flags))
        return Result::failure(path.string() + " could not be read");

    // The header checks keep all three values within the constructor's clamps, so the arrays get
    // the sizes the file was measured against.
    auto film = std::make_shared<Film>(int(hdr.width), int(hdr.height), int(hdr.lightingChannels));
    Checksum sum;
    sum.add(&hdr, sizeof hdr);
    if (withFeatures)
        sum.add(&flags, sizeof flags);
    auto& data = film->data();
    auto& counts = film->counts();
    auto& features = film->featureData();
    uint64_t stored = 0;
    // The || operators run from left to right and stop at the first failure, which keeps the reads
    // in file order. For version 1 the features keep the zeros from the constructor.
    if (!readExact(data.data(), data.size() * sizeof(float)) || !readExact(counts.data(), counts.size() * sizeof(uint32_t))
        || (withFeatures && !readExact(features.data(), features.size() * sizeof(float))) || !readExact(&stored, sizeof stored))
        return Result::failure(path.string() + " could not be read");
    sum.add(data.data(), data.size() * sizeof(float));
    sum.add(counts.data(), counts.size() * sizeof(uint32_t));
    if (withFeatures)
        sum.add(features.data(), features.size() * sizeof(float));
    if (sum.h != stored)
        return Result::failure(path.string() + " is damaged (checksum mismatch)");
    // A matching checksum shows only that the bytes are those written, not that they are usable
    // numbers, so the values are tested as well.
    for (float v : data)
        if (!std::isfinite(v))
            return Result::failure(path.string() + " holds values that are not numbers");
    // A pixel's feature samples are some of its samples, never more.
    for (size_t i = 0; withFeatures && i < counts.size(); ++i) {
        const float* f = &features[i * size_t(Film::kFeatureFloats)];
        for (int k = 0; k < Film::kFeatureFloats; ++k)
            if (!std::isfinite(f[k]))
                return Result::failure(path.string() + " holds values that are not numbers");
        // The last feature float is the number of feature samples. features() turns it into an
        // integer and divides by it, so it must be whole and not negative.
        const float n = f[Film::kFeatureFloats - 1];
        if (n < 0.0f || n > float(counts[i]) || n != std::floor(n))
            return Result::failure(path.string() + " has damaged features");
    }
    film->setPasses(hdr.passes);
    film->setElapsedMs(hdr.elapsedMs);

    NativeImageInfo info;
    info.tone = {hdr.brightness, hdr.burn, hdr.saturation};
    info.adaptationLuminance = hdr.adaptationLuminance;
    info.toneLocked = hdr.toneLocked != 0;
    for (int i = 0; i < kChannelCount; ++i)
        info.multipliers[size_t(i)] = hdr.multipliers[i];
    // Version 1 files leave flags at 0, so this is false for them.
    info.denoiseFinal = (flags & kNativeDenoiseFinal) != 0;
    filmOut = std::move(film);
    infoOut = info;
    return Result::success();
}

}  // namespace kycore
