/*
 * Holds a panorama as linear RGB texels and covers loading, bilinear lookup by direction,
 * shrinking, blurring, recolouring and saving. load() wraps loadChecked(), which reads the whole
 * file into memory, checks its header against limits and decodes it through loadPng() or
 * OpenImageIO. Both routes meet in adopt(), which linearises the values, unwraps a mirror ball,
 * shrinks the result and replaces the object in one final move. reduced(), blurred() and
 * adjusted() return new maps and leave the source as it was. directionToUv() and uvToDirection()
 * define the texel layout and must stay inverses of each other.
 */
#include "kycore/EnvironmentMap.h"

#include "FastMath.h"
#include "kycore/HdrFiles.h"

#include "kycore/BoundedMemReader.h"
#include "kycore/InputFile.h"
#include "kycore/OutputFile.h"
#include "kycore/PictureHeader.h"
#include "kycore/PngDecoder.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <system_error>
#include <unistd.h>

namespace kycore {

namespace {

// Pictures beyond 64 million pixels (an 11k x 5.5k panorama) are refused rather than read.
constexpr int64_t kMaxPixels = int64_t(1) << 26;
constexpr std::size_t kMaxFileBytes = std::size_t(1) << 30;

float srgbToLinear(float c)
{
    // The clamp also keeps the base of the power positive. A stored 0.5 takes the power branch and
    // becomes about 0.214.
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Three passes of a box filter of half-width r over n values at stride, wrapping or clamping.
void boxBlur(Rgb* data, int n, int stride, int r, bool wrap, std::vector<Rgb>& scratch)
{
    // A single texel or a zero radius leaves the data untouched, so very narrow blurs have no
    // effect.
    if (r <= 0 || n <= 1)
        return;
    // Half the ring is as far as a wrapped window can usefully reach; a larger radius would only
    // count the same texels again.
    r = std::min(r, wrap ? n / 2 : n);
    scratch.resize(static_cast<size_t>(n));
    const float inv = 1.0f / float(2 * r + 1);
    // Reads one element with the edge rule applied. The second modulo is needed because i % n is
    // negative for negative i: with n = 8, i = -3 gives -3, then 5.
    auto at = [&](int i) -> const Rgb& {
        if (wrap)
            i = ((i % n) + n) % n;
        else
            i = std::clamp(i, 0, n - 1);
        return data[static_cast<size_t>(i) * static_cast<size_t>(stride)];
    };
    for (int pass = 0; pass < 3; ++pass) {
        // A running sum makes the cost per texel independent of r. It starts as the window around
        // element 0 and always holds elements i - r to i + r when element i is written.
        Rgb sum;
        for (int i = -r; i <= r; ++i)
            sum += at(i);
        for (int i = 0; i < n; ++i) {
            // Results go to scratch because the window still has to subtract original values
            // behind i; writing in place would feed blurred values back into the sum.
            scratch[static_cast<size_t>(i)] = sum * inv;
            sum += at(i + r + 1);
            sum = sum - at(i - r);
        }
        for (int i = 0; i < n; ++i)
            data[static_cast<size_t>(i) * static_cast<size_t>(stride)] = scratch[static_cast<size_t>(i)];
    }
}

// Half-width of three box passes that together have standard deviation sigma (in texels).
int boxRadius(float sigma) { return static_cast<int>(std::lround((std::sqrt(4.0f * sigma * sigma + 1.0f) - 1.0f) * 0.5f)); }

}  // namespace

EnvironmentMap::EnvironmentMap(int width, int height, std::vector<Rgb> pixels)
{
    // The product is formed in size_t so that large sizes do not overflow int. On a mismatch the
    // members keep their defaults and the map has no pixels.
    if (width > 0 && height > 0 && pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height)) {
        m_width = width;
        m_height = height;
        m_pixels = std::move(pixels);
    }
}

// The +y direction lands at u = 0.5, +x at u = 0.75, and +z at v = 0, the top row. d has to be of
// unit length, since v comes from d.z alone.
void EnvironmentMap::directionToUv(const Vec3& d, float& u, float& v)
{
    const float phi = fastmath::atan2(d.x, d.y);
    u = phi * (0.5f * kInvPi) + 0.5f;
    // atan2 can return exactly pi, which gives u = 1; that is the same meridian as u = 0. The
    // second test catches a slightly negative u from rounding near -pi.
    if (u >= 1.0f)
        u -= 1.0f;
    if (u < 0.0f)
        u = 0.0f;
    v = fastmath::acos(d.z) * kInvPi;
}

Vec3 EnvironmentMap::uvToDirection(float u, float v)
{
    const float phi = (u - 0.5f) * 2.0f * kPi;
    const float theta = v * kPi;
    const float s = std::sin(theta);
    return {s * std::sin(phi), s * std::cos(phi), std::cos(theta)};
}

Rgb EnvironmentMap::lookup(float u, float v) const
{
    if (m_pixels.empty())
        return {};
    // u wraps around the horizon while v is clamped below, because the left and right edges touch
    // but the top and bottom rows end at the poles.
    u -= std::floor(u);
    // Texel centres sit at half-integer positions, hence the 0.5. With a width of 4, u = 0 gives x
    // = -0.5, so x0 = -1 and fx = 0.5, and the result is the mean of columns 3 and 0 across the
    // seam.
    const float x = u * float(m_width) - 0.5f;
    const float y = std::clamp(v * float(m_height) - 0.5f, 0.0f, float(m_height - 1));
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(y);
    const float fx = x - float(x0), fy = y - float(y0);
    // u lies in [0,1] (callers wrap it), so x0 is at most one texel outside the row.
    int xa = x0 < 0 ? x0 + m_width : (x0 >= m_width ? x0 - m_width : x0);
    xa = std::clamp(xa, 0, m_width - 1);
    const int xb = xa + 1 < m_width ? xa + 1 : 0;
    const int y1 = std::min(y0 + 1, m_height - 1);
    return (texel(xa, y0) * (1.0f - fx) + texel(xb, y0) * fx) * (1.0f - fy)
        + (texel(xa, y1) * (1.0f - fx) + texel(xb, y1) * fx) * fy;
}

Rgb EnvironmentMap::lookup(const Vec3& direction, float rotationRadians) const
{
    float u, v;
    directionToUv(direction, u, v);
    // A positive rotation moves the picture towards larger u: with a quarter turn, the direction
    // +x at u = 0.75 reads the picture at u = 0.5.
    u -= rotationRadians * (0.5f * kInvPi);
    u -= std::floor(u);
    return lookup(u, v);
}

// Recognises a photographed ball by a nearly square picture whose corners are almost black
// compared with the inscribed disc. pixels must hold width * height entries, since they are
// indexed without a check.
bool EnvironmentMap::looksLikeMirrorBall(int width, int height, const std::vector<Rgb>& pixels)
{
    // The sides may differ by 2 percent, so a picture 1000 pixels wide may be up to 20 pixels off
    // square.
    if (width < 8 || height < 8 || std::abs(width - height) > std::max(1, width / 50))
        return false;
    double inside = 0.0, outside = 0.0;
    int64_t insideCount = 0, outsideCount = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float px = (x + 0.5f) / width * 2.0f - 1.0f;
            const float py = (y + 0.5f) / height * 2.0f - 1.0f;
            const float r2 = px * px + py * py;
            const float lum = std::max(0.0f, pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)].luminance());
            // The ring with r2 between 0.9 and 1.1 counts for neither side, so a soft or slightly
            // misplaced rim does not decide the outcome.
            if (r2 < 0.9f) {
                inside += lum;
                ++insideCount;
            } else if (r2 > 1.1f) {
                outside += lum;
                ++outsideCount;
            }
        }
    }
    // An all-black picture has no disc to compare with and is treated as an ordinary panorama.
    if (insideCount == 0 || outsideCount == 0 || inside <= 0.0)
        return false;
    return outside / double(outsideCount) < 0.01 * inside / double(insideCount);
}

EnvironmentMap EnvironmentMap::fromMirrorBall(int width, int height, const std::vector<Rgb>& pixels)
{
    // The panorama takes the ball's height within 8 to 2048 rows. The width is twice that and
    // therefore even, so no texel centre falls on u = 0.5, where r could equal view and normalize
    // would get a zero vector.
    const int outHeight = std::clamp(height, 8, 2048);
    const int outWidth = 2 * outHeight;
    std::vector<Rgb> out(static_cast<size_t>(outWidth) * static_cast<size_t>(outHeight));
    const EnvironmentMap ball(width, height, pixels);
    const Vec3 view{0.0f, 1.0f, 0.0f};
    for (int y = 0; y < outHeight; ++y) {
        for (int x = 0; x < outWidth; ++x) {
            // Works backwards from each output texel: its direction is the reflected ray, and the
            // matching surface normal tells where on the ball that ray was seen. The ray back to
            // the camera, (0, -1, 0), gives the normal (0, -1, 0) and so the centre of the ball.
            const Vec3 r = uvToDirection((x + 0.5f) / outWidth, (y + 0.5f) / outHeight);
            // The ball's normal halves the angle between the reflected and the reversed view ray.
            const Vec3 n = normalize(r - view);
            // The ball is taken to touch all four picture edges, seen in parallel projection, so
            // the normal's x and z map straight to picture coordinates; z is flipped because rows
            // run downwards.
            const float bu = (n.x + 1.0f) * 0.5f;
            const float bv = (1.0f - n.z) * 0.5f;
            const int bx = std::clamp(static_cast<int>(bu * width), 0, width - 1);
            const int by = std::clamp(static_cast<int>(bv * height), 0, height - 1);
            out[static_cast<size_t>(y) * static_cast<size_t>(outWidth) + static_cast<size_t>(x)] = ball.texel(bx, by);
        }
    }
    EnvironmentMap map(outWidth, outHeight, std::move(out));
    map.m_sourceLayout = Layout::MirrorBall;
    return map;
}

// On failure error is set and the current map stays unchanged, because adopt() assigns to the
// object only as its last step.
bool EnvironmentMap::load(const std::filesystem::path& path, std::string& error, int maxWidth)
{
    // The decoders throw on some damaged files; nothing may leave the library.
    try {
        return loadChecked(path, error, maxWidth);
    } catch (const std::exception& e) {
        error = "cannot read image '" + path.string() + "': " + e.what();
    } catch (...) {
        error = "cannot read image '" + path.string() + "'";
    }
    return false;
}

bool EnvironmentMap::loadChecked(const std::filesystem::path& path, std::string& error, int maxWidth)
{
    std::vector<uint8_t> bytes;
    // Everything later works on this one copy in memory, so the header that was probed and the
    // data that is decoded come from the same bytes.
    const InputStatus status = readInputFile(path, kMaxFileBytes, bytes);
    if (status != InputStatus::Ok) {
        error = "cannot open image: " + describeInput(status, path);
        return false;
    }
    const std::string format = pictureFormat(bytes.data(), bytes.size(), path.filename().string());
    if (format.empty()) {
        error = "image '" + path.string() + "' is not a picture format this program reads";
        return false;
    }
    PictureLimits limits;
    limits.maxBytes = kMaxFileBytes;
    PictureHeader header;
    std::string why;
    // The header is probed before a decoder sees the data, so a picture outside the limits is
    // turned away first.
    if (!probePicture(bytes.data(), bytes.size(), format, limits, header, why)) {
        error = "image '" + path.string() + "' is refused: " + why;
        return false;
    }
    if (format == "png")
        return loadPng(bytes, path, error, maxWidth);
    auto in = OIIO::ImageInput::create(format);
    if (!in || !in->supports("ioproxy")) {
        error = "cannot open image '" + path.string() + "': " + OIIO::geterror();
        return false;
    }
    kycore::BoundedMemReader reader(bytes.data(), bytes.size());
    in->set_ioproxy(&reader);
    OIIO::ImageSpec spec;
    if (!in->open(path.filename().string(), spec)) {
        error = "cannot open image '" + path.string() + "': " + in->geterror();
        return false;
    }
    // Computed in 64 bits because the product of two int sizes can overflow. The test has to come
    // before the buffer is allocated; at the limit, three float channels take 768 MiB.
    const int64_t pixels = int64_t(spec.width) * int64_t(spec.height);
    if (spec.width <= 0 || spec.height <= 0 || spec.depth > 1 || pixels > kMaxPixels || spec.nchannels <= 0) {
        error = "image '" + path.string() + "' has an unsupported size";
        return false;
    }
    // Colour channels only: alpha or extra layers are not read.
    const int channels = std::min(spec.nchannels, 3);
    std::vector<float> data(static_cast<size_t>(pixels) * static_cast<size_t>(channels));
    if (!in->read_image(0, 0, 0, channels, OIIO::TypeDesc::FLOAT, data.data())) {
        error = "cannot read image '" + path.string() + "': " + in->geterror();
        return false;
    }
    // The file's stored type decides, not the buffer, which is float in either case: integer
    // samples are taken as sRGB-encoded and floating-point samples as linear.
    const bool encoded = !(spec.format == OIIO::TypeDesc::FLOAT || spec.format == OIIO::TypeDesc::HALF
                           || spec.format == OIIO::TypeDesc::DOUBLE);
    // What a stored 1 stands for: the file's own statement (a Radiance EXPOSURE, an EXR
    // whiteLuminance), the files' common unit when it makes none, nothing for 8- and 16-bit
    // pictures, whose values are colours.
    float white = 0.0f;
    if (!encoded) {
        white = kFileWhiteLuminance;
        if (format == "hdr") {
            // Stored values were multiplied by the exposure, so a stored 1 stands for less light
            // when it is higher: an exposure of 2 halves the white luminance.
            white = kFileWhiteLuminance / radianceExposure(bytes.data(), bytes.size());
        } else if (format == "openexr") {
            const float w = spec.get_float_attribute("whiteLuminance", kFileWhiteLuminance);
            // A zero, negative or non-finite attribute falls back to the common unit, because
            // save() scales by this value.
            white = std::isfinite(w) && w > 0.0f ? w : kFileWhiteLuminance;
        }
    }
    in->close();
    adopt(spec.width, spec.height, channels, data, encoded, maxWidth, white);
    return true;
}

bool EnvironmentMap::loadPng(const std::vector<uint8_t>& bytes, const std::filesystem::path& path, std::string& error,
                             int maxWidth)
{
    PngPicture picture;
    std::string why;
    if (!decodePng(bytes.data(), bytes.size(), picture, why)) {
        error = "cannot read image '" + path.string() + "': " + why;
        return false;
    }
    // Grey with alpha keeps its grey; colour keeps red, green and blue.
    const int channels = picture.channels >= 3 ? 3 : 1;
    const size_t pixels = size_t(picture.width) * size_t(picture.height);
    std::vector<float> data(pixels * size_t(channels));
    for (size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < channels; ++c)
            data[i * size_t(channels) + size_t(c)] = float(picture.samples[i * size_t(picture.channels) + size_t(c)]) / 255.0f;
    // 8-bit samples are marked as encoded, and a white luminance of 0 records that the picture has
    // no absolute unit.
    adopt(picture.width, picture.height, channels, data, true, maxWidth, 0.0f);
    return true;
}

// Last step of both decoding routes. data must hold width * height * channels interleaved values,
// and both sizes must be positive.
void EnvironmentMap::adopt(int width, int height, int channels, const std::vector<float>& data, bool encoded, int maxWidth,
                           float whiteLuminance)
{
    std::vector<Rgb> rgb(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (size_t i = 0; i < rgb.size(); ++i) {
        const float* p = &data[i * static_cast<size_t>(channels)];
        // One channel is spread to grey. With two channels, blue repeats the first one.
        float c[3] = {p[0], channels > 1 ? p[1] : p[0], channels > 2 ? p[2] : p[0]};
        for (float& v : c) {
            // NaN, infinite and negative values become black here; a single one would otherwise
            // spread through blurs and averages.
            if (!std::isfinite(v) || v < 0.0f)
                v = 0.0f;
            if (encoded)
                v = srgbToLinear(v);
        }
        rgb[i] = {c[0], c[1], c[2]};
    }
    // The ball test must see the picture at full size, and rgb is moved only in the branch that no
    // longer needs it. Shrinking comes after the unwrapping, so maxWidth applies to the panorama.
    EnvironmentMap map = looksLikeMirrorBall(width, height, rgb) ? fromMirrorBall(width, height, rgb)
                                                                 : EnvironmentMap(width, height, std::move(rgb));
    if (map.m_width > maxWidth)
        map = map.reduced(maxWidth);
    // Set last because neither the constructor nor fromMirrorBall() fills it in.
    map.m_whiteLuminance = whiteLuminance;
    *this = std::move(map);
}

bool EnvironmentMap::save(const std::filesystem::path& path, std::string& error) const
{
    if (empty()) {
        error = "nothing to write";
        return false;
    }
    // Values in the files' unit (a value of 1 is kFileWhiteLuminance cd/m^2).
    const float toFile = m_whiteLuminance > 0.0f ? m_whiteLuminance / kFileWhiteLuminance : 1.0f;
    // Scaling to the file unit keeps brightness through a round trip: if a 1 in the map stands for
    // twice kFileWhiteLuminance, it is written as 2. A map without a unit is written unscaled.
    std::vector<float> values(m_pixels.size() * 3);
    for (size_t i = 0; i < m_pixels.size(); ++i) {
        values[i * 3] = m_pixels[i].r * toFile;
        values[i * 3 + 1] = m_pixels[i].g * toFile;
        values[i * 3 + 2] = m_pixels[i].b * toFile;
    }
    std::string ext = path.extension().string();
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".hdr" || ext == ".pic") {
        const Result r = writeRadianceFile(path, m_width, m_height, values);
        if (!r.ok)
            error = r.error;
        return r.ok;
    }
    // The writer is picked from the target's name, before a temporary file exists that would have
    // to be removed.
    auto out = OIIO::ImageOutput::create(path.string());
    if (!out) {
        error = "no writer for '" + path.string() + "': " + OIIO::geterror();
        return false;
    }
    std::filesystem::path temp;
    // The picture is written under a temporary name and renamed over the target only once
    // complete, so a failed write leaves an existing file intact. The descriptor is closed at once
    // because OpenImageIO opens the file by name.
    const int fd = createTempBeside(path, temp);
    if (fd < 0) {
        error = "cannot write '" + path.string() + "': " + describeWriteError(path, errno);
        return false;
    }
    ::close(fd);
    OIIO::ImageSpec spec(m_width, m_height, 3, OIIO::TypeDesc::FLOAT);
    spec.attribute("whiteLuminance", kFileWhiteLuminance);
    // close() belongs to the test because buffered data may only reach the disk, and fail, at that
    // point.
    if (!out->open(temp.string(), spec) || !out->write_image(OIIO::TypeDesc::FLOAT, values.data()) || !out->close()) {
        // errno is saved first, since building the message or removing the file could overwrite
        // it.
        const int cause = errno;
        error = "cannot write '" + path.string() + "': " + describeWriteError(path, cause) + " (" + out->geterror() + ")";
        std::error_code ec;
        std::filesystem::remove(temp, ec);
        return false;
    }
    adoptTargetPermissions(temp, path);
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        error = "cannot rename '" + temp.string() + "' to '" + path.string() + "': " + ec.message();
        // This call reuses ec, so the rename's message has to be taken before it.
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

EnvironmentMap EnvironmentMap::reduced(int maxWidth) const
{
    if (m_width <= maxWidth || maxWidth <= 0)
        return *this;
    // Rounding up keeps the result within maxWidth, often well below it: 5000 columns with a limit
    // of 2048 give a factor of 3 and 1666 columns.
    const int factor = (m_width + maxWidth - 1) / maxWidth;
    const int w = std::max(1, m_width / factor), h = std::max(1, m_height / factor);
    std::vector<Rgb> out(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Rgb sum;
            int count = 0;
            // The upper bounds matter when a side is shorter than the factor and was raised to one
            // texel; the block then ends at the picture's edge and count holds the texels really
            // summed.
            for (int sy = y * factor; sy < std::min(m_height, (y + 1) * factor); ++sy)
                for (int sx = x * factor; sx < std::min(m_width, (x + 1) * factor); ++sx, ++count)
                    sum += texel(sx, sy);
            out[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = sum / float(std::max(count, 1));
        }
    }
    EnvironmentMap map(w, h, std::move(out));
    // The constructor takes only size and pixels, so other fields have to be carried over by hand.
    map.m_sourceLayout = m_sourceLayout;
    map.m_whiteLuminance = m_whiteLuminance;
    return map;
}

// Blurs columns, then rows, each with three box passes that approximate a Gaussian. The result may
// have fewer texels than the source, so read it through (u, v) or a direction rather than by the
// source's texel indices.
EnvironmentMap EnvironmentMap::blurred(float sigmaRadians) const
{
    sigmaRadians = std::min(sigmaRadians, 0.5f * kPi);
    // Written as a negated comparison so that a NaN sigma also returns an unchanged copy.
    if (empty() || !(sigmaRadians > 0.0f))
        return *this;
    // Work at a resolution where the blur spans a few texels at least.
    const float texelsPerRadian = float(m_height) * kInvPi;
    int width = m_width;
    // Shrinks until sigma spans about 4 texels, which saves work without losing visible detail.
    // For 2048 x 1024 and sigma 0.1, sigma is 32.6 texels, the target width 251, and reduced()
    // divides by 9 to 227 x 113.
    if (sigmaRadians * texelsPerRadian > 4.0f)
        width = std::max(16, static_cast<int>(m_width * 4.0f / (sigmaRadians * texelsPerRadian)));
    EnvironmentMap map = reduced(width);
    const int w = map.m_width, h = map.m_height;
    std::vector<Rgb> scratch;
    // Recomputed from the reduced height, because reduced() rarely hits the requested width
    // exactly. The radius rounds to 0 when sigma is below about 0.87 texels.
    const float sigmaV = sigmaRadians * float(h) * kInvPi;
    for (int x = 0; x < w; ++x)
        boxBlur(&map.m_pixels[static_cast<size_t>(x)], h, w, boxRadius(sigmaV), false, scratch);
    for (int y = 0; y < h; ++y) {
        // A row near a pole spans a small circle: the same angle covers more of its texels.
        const float sinTheta = std::max(std::sin((y + 0.5f) / float(h) * kPi), 1e-3f);
        // In the 227 x 113 example the top row gets a sigma of about 260 texels; boxBlur() caps
        // the radius at half the row, which comes close to averaging it.
        const float sigmaU = sigmaRadians * float(w) / (2.0f * kPi * sinTheta);
        boxBlur(&map.m_pixels[static_cast<size_t>(y) * static_cast<size_t>(w)], w, 1, boxRadius(sigmaU), true, scratch);
    }
    return map;
}

EnvironmentMap EnvironmentMap::adjusted(float factor, float saturation) const
{
    EnvironmentMap map = *this;
    for (Rgb& c : map.m_pixels) {
        // Moves each channel away from or towards the luminance: 0 gives grey, and above 1 a
        // channel can drop below zero and is cut off. With saturation 2, a channel of 0.1 at
        // luminance 0.5 would reach -0.3 and becomes 0.
        if (saturation != 1.0f) {
            const float y = c.luminance();
            c = {std::max(0.0f, y + saturation * (c.r - y)), std::max(0.0f, y + saturation * (c.g - y)),
                 std::max(0.0f, y + saturation * (c.b - y))};
        }
        c *= factor;
    }
    return map;
}

}  // namespace kycore
