/*
 * Turns the brightness of a sky into a sampling density over the sphere, so that bright parts are
 * drawn more often. The two factories fill a latitude-longitude grid of luminance from a map or a
 * function, spread its bright texels and pass it to the constructor, which weights it by solid
 * angle and builds the distribution. Sampling runs from the distribution's (u, v) through the
 * rotation to a world direction, and the density query runs the same path backwards, so a change
 * to one must be mirrored in the other.
 */
#include "kycore/EnvironmentSampler.h"

namespace kycore {

namespace {

// Radiance varies within a texel (bilinear lookups, sharp edges between grid points), so each
// texel is weighted by the brightest of its 3 x 3 neighbourhood: the density then never falls far
// below the radiance anywhere, which would make rare, huge samples.
std::vector<float> dilated(const std::vector<float>& lum, int w, int h)
{
    std::vector<float> out(lum.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float m = 0.0f;
            for (int dy = -1; dy <= 1; ++dy) {
                // Rows stop at the poles, while columns wrap because the map closes on itself in
                // longitude. With w = 4, x = 0 and dx = -1 the column becomes (-1 + 4) % 4 = 3.
                const int yy = std::clamp(y + dy, 0, h - 1);
                for (int dx = -1; dx <= 1; ++dx)
                    m = std::max(m, lum[static_cast<size_t>(yy) * static_cast<size_t>(w) + static_cast<size_t>(((x + dx) % w + w) % w)]);
            }
            out[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = m;
        }
    }
    return out;
}

double meanOverSphere(const std::vector<float>& lum, int w, int h)
{
    double sum = 0.0, solidAngle = 0.0;
    for (int y = 0; y < h; ++y) {
        const double sinTheta = std::sin((y + 0.5) / h * kPi);
        for (int x = 0; x < w; ++x)
            sum += std::max(0.0f, lum[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]) * sinTheta;
        solidAngle += sinTheta * w;
    }
    return solidAngle > 0.0 ? sum / solidAngle : 0.0;
}

}  // namespace

EnvironmentSampler::EnvironmentSampler(const std::vector<float>& luminance, int width, int height, float rotationRadians)
    : m_rotation(rotationRadians)
{
    if (width <= 0 || height <= 0 || luminance.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return;
    std::vector<float> weights(static_cast<size_t>(width) * static_cast<size_t>(height));
    double sum = 0.0, solidAngle = 0.0;
    const double texelArea = (2.0 * kPi / width) * (kPi / height);
    for (int y = 0; y < height; ++y) {
        const float sinTheta = std::sin((y + 0.5f) / float(height) * kPi);
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            // Checked before the sums, since a single NaN or infinite texel would spoil the
            // average of the whole map.
            const float l = std::isfinite(luminance[i]) ? std::max(luminance[i], 0.0f) : 0.0f;
            weights[i] = l * sinTheta;
            sum += double(weights[i]) * texelArea;
            solidAngle += sinTheta * texelArea;
        }
    }
    // Dividing by the summed texel areas rather than 4 pi lets a constant sky average to its own
    // value even on a coarse grid.
    m_averageLuminance = solidAngle > 0.0 ? static_cast<float>(sum / solidAngle) : 0.0f;
    m_distribution = PiecewiseConstant2D(weights, width, height);
}

EnvironmentSampler EnvironmentSampler::fromMap(const EnvironmentMap& map, float rotationRadians, int maxWidth)
{
    const EnvironmentMap small = map.reduced(maxWidth);
    std::vector<float> lum(small.pixels().size());
    for (size_t i = 0; i < lum.size(); ++i)
        lum[i] = small.pixels()[i].luminance();
    EnvironmentSampler sampler(dilated(lum, small.width(), small.height()), small.width(), small.height(), rotationRadians);
    // The constructor averaged the dilated grid, which is too bright, so the mean of the original
    // texels replaces it.
    sampler.m_averageLuminance = static_cast<float>(meanOverSphere(lum, small.width(), small.height()));
    return sampler;
}

EnvironmentSampler EnvironmentSampler::fromFunction(const std::function<float(const Vec3&)>& luminance, int width, int height)
{
    // Negative sizes become 0 here; converted directly to size_t they would ask for a huge
    // allocation.
    std::vector<float> lum(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            lum[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                luminance(EnvironmentMap::uvToDirection((x + 0.5f) / width, (y + 0.5f) / height));
    EnvironmentSampler sampler(dilated(lum, width, height), width, height, 0.0f);
    sampler.m_averageLuminance = static_cast<float>(meanOverSphere(lum, width, height));
    return sampler;
}

bool EnvironmentSampler::sample(float u1, float u2, Vec3& direction, float& pdf, float* localUv) const
{
    float u, v, pdfUv;
    m_distribution.sample(u1, u2, u, v, pdfUv);
    const float sinTheta = std::sin(v * kPi);
    // The division by sinTheta below needs a point off the poles.
    if (pdfUv <= 0.0f || sinTheta <= 0.0f) {
        pdf = 0.0f;
        return false;
    }
    // Radians become a fraction of a turn, and floor wraps the result: u = 0.9 with a quarter turn
    // gives 1.15, then 0.15.
    float world = u + m_rotation * (0.5f * kInvPi);
    world -= std::floor(world);
    direction = EnvironmentMap::uvToDirection(world, v);
    // A step du dv covers 2 pi^2 sinTheta of solid angle. For a uniform sky pdfUv is sinTheta * pi
    // / 2, which gives the expected 1 / (4 pi).
    pdf = pdfUv / (2.0f * kPi * kPi * sinTheta);
    if (localUv) {
        // These are the coordinates before the rotation, so they address the unrotated map
        // directly.
        localUv[0] = u;
        localUv[1] = v;
    }
    return true;
}

float EnvironmentSampler::pdf(const Vec3& direction) const
{
    if (empty())
        return 0.0f;
    float u, v;
    EnvironmentMap::directionToUv(direction, u, v);
    // Undoes the rotation that sample() added, to return to the distribution's own frame.
    u -= m_rotation * (0.5f * kInvPi);
    u -= std::floor(u);
    const float sinTheta = std::sin(v * kPi);
    if (sinTheta <= 0.0f)
        return 0.0f;
    return m_distribution.pdf(u, v) / (2.0f * kPi * kPi * sinTheta);
}

}  // namespace kycore
