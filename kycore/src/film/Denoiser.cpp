#include "kycore/Denoiser.h"
#include "kycore/Parallel.h"


#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kycore {

namespace {

// The least albedo the light is divided by: black surfaces keep a finite light.
constexpr float kAlbedoFloor = 0.01f;
// The narrow filter's reach (dense) and the wide one's (every second pixel beyond the narrow).
constexpr int kNarrow = 2;
constexpr int kWide = 10;
constexpr int kWideStep = 2;
// The guide's pre-smoothing reach and the variance estimate's.
constexpr int kGuideRadius = 1;
constexpr int kVarianceRadius = 2;
// Weights: colour distance against the noise (k^2), albedo, normal and depth scales.
constexpr float kColorK2 = 2.0f * 2.0f;
constexpr float kColorRelative = 1e-3f;
constexpr float kAlbedoScale = 1.0f / 0.02f;
constexpr float kNormalScale = 1.0f / 0.01f;
constexpr float kDepthRelative = 1e-2f;
// Spikes: compared with the third brightest pixel of the 5x5 around, at most this many times it.
constexpr int kSpikeRadius = 2;
constexpr float kSpikeFactor = 1.6f;
constexpr float kSpikeDeviation2 = 0.5f * 0.5f;
// How far (squared deviations of its noise) a pixel's light may be moved by the filters.
constexpr float kChangeDeviations2 = 8.0f * 8.0f;
// A pixel weighs itself like its most similar neighbour, at least this much.
constexpr float kSelfFloor = 0.05f;
// The narrow filter fits a plane to the light (first order) rather than a constant, so that a
// steep smooth gradient (the rim of a highlight) is not pulled towards one side by a lopsided
// set of weights; its slopes are held back by this much of its weight sum per pixel squared.
constexpr float kSlopeRidge = 0.05f;

// e^x for x <= 0 (to within 1e-4 relative); plain arithmetic, so loops over pixels vectorise.
inline float expNegative(float x)
{
    const float t = std::max(x, -80.0f) * 1.44269504f;
    const float whole = float(int(t));                    // towards zero: not below t
    const float k = whole - (t < whole ? 1.0f : 0.0f);    // the floor of t
    const int i = int(k);
    const float f = t - k;
    const float p = 1.0f + f * (0.69314718f + f * (0.24022652f + f * (0.05550411f + f * (0.00961813f + f * 0.00133336f))));
    const int32_t bits = (i + 127) << 23;
    float scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}

template <typename F>
void forRows(int height, int threads, const F& f)
{
    parallelFor(0, height, 4, [&](int first, int last) {
        for (int y = first; y < last; ++y)
            f(y);
    }, threads);
}

// Everything the weights read, in planes (one float per pixel each) so that a row's pixels sit
// side by side.
struct Planes {
    int w = 0, h = 0;
    std::vector<float> valid;
    std::vector<float> dem[3];        // the albedo (at least the floor): what the light is divided by
    std::vector<float> albedo[3];
    std::vector<float> normal[3];
    std::vector<float> depth, depthSlope;
    std::vector<float> guide[3], guideVar;  // pre-smoothed light and the variance of that mean
    std::vector<float> light[3], lightVar;  // the light (colour over albedo) and its variance
    std::vector<float> keep;                // what a pixel's light is scaled by to take out a spike

    size_t size() const { return size_t(w) * size_t(h); }
};

bool finite3(const float* p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// The weight exponent of neighbour q for pixel i from the features alone.
struct FeatureTerms {
    const Planes& p;
    float featureExponent(size_t i, size_t q, float distance) const
    {
        float da = 0.0f, dn = 0.0f;
        for (int c = 0; c < 3; ++c) {
            const float a = p.albedo[c][i] - p.albedo[c][q];
            const float nn = p.normal[c][i] - p.normal[c][q];
            da += a * a;
            dn += nn * nn;
        }
        const float dd = std::fabs(p.depth[i] - p.depth[q]) /
                         (p.depthSlope[i] * distance + kDepthRelative * std::fabs(p.depth[i]) + 1e-6f);
        return da * kAlbedoScale + dn * kNormalScale + dd;
    }
};

// Fills the planes from the input: validity, demodulated light, features, smoothed variance,
// depth slopes and the guide.
void prepare(const DenoiseInput& in, const std::vector<const float*>& layers, int threads, Planes& p)
{
    const int w = in.width, h = in.height;
    p.w = w;
    p.h = h;
    const size_t n = p.size();
    p.valid.assign(n, 0.0f);
    for (int c = 0; c < 3; ++c) {
        p.dem[c].assign(n, 1.0f);
        p.albedo[c].assign(n, 0.0f);
        p.normal[c].assign(n, 0.0f);
        p.light[c].assign(n, 0.0f);
        p.guide[c].assign(n, 0.0f);
    }
    p.depth.assign(n, 0.0f);
    p.depthSlope.assign(n, 0.0f);
    p.lightVar.assign(n, 0.0f);
    p.guideVar.assign(n, 0.0f);
    std::vector<float> rawVar(n, -1.0f);

    forRows(h, threads, [&](int y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            const float* col = &in.color[3 * i];
            const float* alb = &in.albedo[3 * i];
            const float* nor = &in.normal[3 * i];
            const float* var = &in.variance[3 * i];
            bool ok = finite3(col) && finite3(alb) && finite3(nor) && std::isfinite(in.depth[i]);
            for (const float* layer : layers)
                ok = ok && finite3(layer + 3 * i);
            if (!ok)
                continue;
            p.valid[i] = 1.0f;
            for (int c = 0; c < 3; ++c) {
                const float a = std::clamp(alb[c], 0.0f, 1.0f);
                p.albedo[c][i] = a;
                p.dem[c][i] = std::max(a, kAlbedoFloor);
                p.normal[c][i] = nor[c];
                p.light[c][i] = col[c] / p.dem[c][i];
            }
            p.depth[i] = in.depth[i];
            if (finite3(var) && var[0] >= 0.0f && var[1] >= 0.0f && var[2] >= 0.0f) {
                float v = 0.0f;
                for (int c = 0; c < 3; ++c)
                    v += var[c] / (p.dem[c][i] * p.dem[c][i]);
                rawVar[i] = v * (1.0f / 3.0f);
            }
        }
    });

    // Depth slope: how fast depth changes per pixel here (half the larger central difference).
    forRows(h, threads, [&](int y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            if (p.valid[i] == 0.0f)
                continue;
            auto diff = [&](int x0, int y0, int x1, int y1) {
                if (x0 < 0 || y0 < 0 || x1 >= w || y1 >= h)
                    return 0.0f;
                const size_t a = size_t(y0) * size_t(w) + size_t(x0), b = size_t(y1) * size_t(w) + size_t(x1);
                if (p.valid[a] == 0.0f || p.valid[b] == 0.0f)
                    return 0.0f;
                return std::fabs(p.depth[b] - p.depth[a]) * 0.5f;
            };
            p.depthSlope[i] = std::max(diff(x - 1, y, x + 1, y), diff(x, y - 1, x, y + 1));
        }
    });

    // Spikes: a pixel far brighter than all but the brightest few of its neighbours, whose two
    // halves disagree about its value, is a rare path's light landing on one pixel; left as it
    // is, every filter spreads it into a blotch. Its light is brought down to a multiple of the
    // third brightest neighbour's. A highlight, bright in both halves, stays.
    p.keep.assign(n, 1.0f);
    forRows(h, threads, [&](int y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            if (p.valid[i] == 0.0f)
                continue;
            const float own = p.light[0][i] + p.light[1][i] + p.light[2][i];
            float top[3] = {0.0f, 0.0f, 0.0f};
            int seen = 0;
            for (int yy = std::max(0, y - kSpikeRadius); yy <= std::min(h - 1, y + kSpikeRadius); ++yy)
                for (int xx = std::max(0, x - kSpikeRadius); xx <= std::min(w - 1, x + kSpikeRadius); ++xx) {
                    const size_t j = size_t(yy) * size_t(w) + size_t(xx);
                    if (j == i || p.valid[j] == 0.0f)
                        continue;
                    ++seen;
                    float v = p.light[0][j] + p.light[1][j] + p.light[2][j];
                    for (float& t : top)
                        if (v > t)
                            std::swap(v, t);
                }
            const float bound = kSpikeFactor * top[2];
            // The variance of the mean (per colour) against the mean: a lone sample carrying the
            // pixel's light in one half gives a relative deviation of 1 and more.
            const float mean = own * (1.0f / 3.0f);
            const bool unsure = rawVar[i] < 0.0f || rawVar[i] > kSpikeDeviation2 * mean * mean;
            if (seen >= 8 && unsure && own > bound && own > 0.0f)
                p.keep[i] = std::max(0.0f, bound) / own;
        }
    });
    for (size_t i = 0; i < n; ++i) {
        if (p.keep[i] == 1.0f)
            continue;
        for (int c = 0; c < 3; ++c)
            p.light[c][i] *= p.keep[i];
        if (rawVar[i] > 0.0f)
            rawVar[i] *= p.keep[i] * p.keep[i];
    }

    // Variance: the mean of the known estimates nearby on the same surface (one pixel's estimate
    // from two halves is itself noisy). Near a bright pixel the mean of the variances is too high for a dark one,
    // near a dark noisy one the mean of the variances relative to the light's square is too high
    // for a bright one: each pixel takes the lower of the two. Where no estimate is known, the
    // spread of the light around the pixel.
    // Only neighbours on the same surface count: the noise of another one says nothing here.
    const FeatureTerms ft{p};
    auto sameSurface = [&](size_t i, size_t j, int dx, int dy) {
        return ft.featureExponent(i, j, std::sqrt(float(dx * dx + dy * dy))) < 1.0f;
    };
    std::vector<float> around(n, 0.0f);
    forRows(h, threads, [&](int y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            float s = 0.0f;
            int k = 0;
            for (int yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); ++yy)
                for (int xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx) {
                    const size_t j = size_t(yy) * size_t(w) + size_t(xx);
                    if (p.valid[j] == 0.0f || !sameSurface(i, j, xx - x, yy - y))
                        continue;
                    s += (p.light[0][j] + p.light[1][j] + p.light[2][j]) * (1.0f / 3.0f);
                    ++k;
                }
            around[i] = k ? s / float(k) : 0.0f;
        }
    });
    std::vector<float> relative(n, -1.0f);
    for (size_t i = 0; i < n; ++i)
        if (rawVar[i] >= 0.0f)
            relative[i] = rawVar[i] / (around[i] * around[i] + 1e-20f);
    forRows(h, threads, [&](int y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            if (p.valid[i] == 0.0f)
                continue;
            double sum = 0.0, absolute = 0.0;
            int known = 0;
            double s1 = 0.0, s2 = 0.0;
            int seen = 0;
            for (int yy = std::max(0, y - kVarianceRadius); yy <= std::min(h - 1, y + kVarianceRadius); ++yy)
                for (int xx = std::max(0, x - kVarianceRadius); xx <= std::min(w - 1, x + kVarianceRadius); ++xx) {
                    const size_t j = size_t(yy) * size_t(w) + size_t(xx);
                    if (p.valid[j] == 0.0f || !sameSurface(i, j, xx - x, yy - y))
                        continue;
                    if (relative[j] >= 0.0f) {
                        sum += relative[j];
                        absolute += rawVar[j];
                        ++known;
                    }
                    const double l = (p.light[0][j] + p.light[1][j] + p.light[2][j]) * (1.0 / 3.0);
                    s1 += l;
                    s2 += l * l;
                    ++seen;
                }
            if (known > 0)
                p.lightVar[i] = float(std::min(sum * double(around[i]) * double(around[i]), absolute) / known);
            else if (seen > 1)
                p.lightVar[i] = float(std::max(0.0, (s2 - s1 * s1 / seen) / (seen - 1)));
        }
    });

}

// The guide: the light smoothed over a small window by feature weights alone, and the variance
// of that weighted mean.
void buildGuide(Planes& p, int threads)
{
    const int w = p.w, h = p.h;
    forRows(h, threads, [&](int y) {
        std::vector<float> sw(size_t(w), 0.0f), sv(size_t(w), 0.0f), s0(size_t(w), 0.0f), s1(size_t(w), 0.0f),
            s2(size_t(w), 0.0f);
        const FeatureTerms ft{p};
        for (int dy = -kGuideRadius; dy <= kGuideRadius; ++dy) {
            const int yq = y + dy;
            if (yq < 0 || yq >= h)
                continue;
            for (int dx = -kGuideRadius; dx <= kGuideRadius; ++dx) {
                const float distance = std::sqrt(float(dx * dx + dy * dy));
                const int xa = std::max(0, -dx), xb = std::min(w, w - dx);
                const size_t row = size_t(y) * size_t(w);
                const ptrdiff_t shift = ptrdiff_t(dy) * w + dx;
                for (int x = xa; x < xb; ++x) {
                    const size_t i = row + size_t(x);
                    const size_t q = size_t(ptrdiff_t(i) + shift);
                    const float wt = (dx == 0 && dy == 0) ? p.valid[q]
                                                          : expNegative(-ft.featureExponent(i, q, distance)) * p.valid[q];
                    sw[size_t(x)] += wt;
                    sv[size_t(x)] += wt * wt * p.lightVar[q];
                    s0[size_t(x)] += wt * p.light[0][q];
                    s1[size_t(x)] += wt * p.light[1][q];
                    s2[size_t(x)] += wt * p.light[2][q];
                }
            }
        }
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            const float inv = sw[size_t(x)] > 0.0f ? 1.0f / sw[size_t(x)] : 0.0f;
            p.guide[0][i] = s0[size_t(x)] * inv;
            p.guide[1][i] = s1[size_t(x)] * inv;
            p.guide[2][i] = s2[size_t(x)] * inv;
            p.guideVar[i] = sv[size_t(x)] * inv * inv;
        }
    });
}

// One offset of the main filters: every neighbour at (dx, dy) of the row's pixels.
struct Offset {
    int dx, dy;
    float distance;
    bool narrow;
};

std::vector<Offset> filterOffsets()
{
    std::vector<Offset> out;
    for (int dy = -kWide; dy <= kWide; ++dy)
        for (int dx = -kWide; dx <= kWide; ++dx) {
            if (dx == 0 && dy == 0)
                continue;
            const bool narrow = std::abs(dx) <= kNarrow && std::abs(dy) <= kNarrow;
            if (!narrow && (dx % kWideStep != 0 || dy % kWideStep != 0))
                continue;
            out.push_back({dx, dy, std::sqrt(float(dx * dx + dy * dy)), narrow});
        }
    return out;
}

// Runs the weights of both filters over one row: for each offset, the weights of the row's
// pixels' neighbours there go to visitRow(offset, xa, xb, shift, weights) (pixels xa..xb-1 of
// the row, neighbour index = pixel index + shift, weights indexed by x); self(x, i, weight)
// takes each pixel's own weight at the end. The loops are kept free of calls and aliasing so
// that they vectorise.
template <typename VisitRow, typename Self>
void weighRow(const Planes& p, const std::vector<Offset>& offsets, int y, std::vector<float>& maxW,
              std::vector<float>& weights, const VisitRow& visitRow, const Self& self)
{
    const int w = p.w, h = p.h;
    std::fill(maxW.begin(), maxW.end(), 0.0f);
    const size_t row = size_t(y) * size_t(w);
    const float* __restrict g0 = p.guide[0].data() + row;
    const float* __restrict g1 = p.guide[1].data() + row;
    const float* __restrict g2 = p.guide[2].data() + row;
    const float* __restrict gv = p.guideVar.data() + row;
    const float* __restrict a0 = p.albedo[0].data() + row;
    const float* __restrict a1 = p.albedo[1].data() + row;
    const float* __restrict a2 = p.albedo[2].data() + row;
    const float* __restrict n0 = p.normal[0].data() + row;
    const float* __restrict n1 = p.normal[1].data() + row;
    const float* __restrict n2 = p.normal[2].data() + row;
    const float* __restrict d = p.depth.data() + row;
    const float* __restrict ds = p.depthSlope.data() + row;
    float* __restrict mw = maxW.data();
    float* __restrict wt = weights.data();
    for (const Offset& o : offsets) {
        const int yq = y + o.dy;
        if (yq < 0 || yq >= h)
            continue;
        const int xa = std::max(0, -o.dx), xb = std::min(w, w - o.dx);
        const ptrdiff_t shift = ptrdiff_t(o.dy) * w + o.dx;
        const float* __restrict qg0 = g0 + shift;
        const float* __restrict qg1 = g1 + shift;
        const float* __restrict qg2 = g2 + shift;
        const float* __restrict qgv = gv + shift;
        const float* __restrict qa0 = a0 + shift;
        const float* __restrict qa1 = a1 + shift;
        const float* __restrict qa2 = a2 + shift;
        const float* __restrict qn0 = n0 + shift;
        const float* __restrict qn1 = n1 + shift;
        const float* __restrict qn2 = n2 + shift;
        const float* __restrict qd = d + shift;
        const float* __restrict qv = p.valid.data() + row + shift;
        const float distance = o.distance;
        // The weights and maxima written here alias none of the planes read.
#pragma GCC ivdep
        for (int x = xa; x < xb; ++x) {
            const float vi = gv[x], vq = qgv[x];
            const float lum = (g0[x] + g1[x] + g2[x]) * (1.0f / 3.0f);
            const float e0 = g0[x] - qg0[x], e1 = g1[x] - qg1[x], e2 = g2[x] - qg2[x];
            const float noise = vi + std::min(vi, vq);
            const float dc = ((e0 * e0 + e1 * e1 + e2 * e2) * (1.0f / 3.0f) - noise) /
                             (kColorK2 * (vi + vq) + kColorRelative * lum * lum + 1e-20f);
            const float b0 = a0[x] - qa0[x], b1 = a1[x] - qa1[x], b2 = a2[x] - qa2[x];
            const float m0 = n0[x] - qn0[x], m1 = n1[x] - qn1[x], m2 = n2[x] - qn2[x];
            const float dd = std::fabs(d[x] - qd[x]) / (ds[x] * distance + kDepthRelative * std::fabs(d[x]) + 1e-6f);
            const float f = (b0 * b0 + b1 * b1 + b2 * b2) * kAlbedoScale + (m0 * m0 + m1 * m1 + m2 * m2) * kNormalScale + dd;
            const float weight = expNegative(-(std::max(0.0f, dc) + f)) * qv[x];
            wt[x] = weight;
            mw[x] = std::max(mw[x], weight);
        }
        visitRow(o, xa, xb, shift, wt);
    }
    for (int x = 0; x < w; ++x) {
        const size_t i = row + size_t(x);
        self(x, i, std::max(maxW[size_t(x)], kSelfFloor) * p.valid[i]);
    }
}

// The first row of the inverse of the narrow filter's moment matrix (1, dx, dy), with the
// slopes held back a little so that a one-sided or thin neighbourhood cannot run away: the
// estimate at the pixel is the sum of each neighbour's weight times (a + b dx + c dy) times its
// light.
struct Plane {
    float a = 0.0f, b = 0.0f, c = 0.0f;
};

inline Plane planeAtCentre(float w, float mx, float my, float mxx, float mxy, float myy, float ridge)
{
    if (!(w > 0.0f))
        return {};
    const double m00 = w, m01 = mx, m02 = my;
    const double m11 = mxx + ridge * w, m12 = mxy, m22 = myy + ridge * w;
    // Cofactors of the first row of the symmetric 3x3 matrix.
    const double c00 = m11 * m22 - m12 * m12;
    const double c01 = -(m01 * m22 - m12 * m02);
    const double c02 = m01 * m12 - m11 * m02;
    const double det = m00 * c00 + m01 * c01 + m02 * c02;
    if (!(det > 1e-12 * m00 * c00) || !(c00 > 0.0))
        return {1.0f / w, 0.0f, 0.0f};
    return {float(c00 / det), float(c01 / det), float(c02 / det)};
}

// The blend of the two filters per pixel, and their weight sums, from the guide's light.
struct Selection {
    std::vector<float> wide;      // share of the wide filter, 0..1
    std::vector<float> change;    // share of the filters' change from the pixel's own light kept, 0..1
    std::vector<float> wideSum;
    std::vector<Plane> plane;     // the narrow filter's first-order coefficients
};

// Sums of one row of both filters over the light.
struct RowSums {
    std::vector<float> sn, swd, vn, vw;
    std::vector<float> an[3], aw[3];
    // The narrow filter's first-order terms: weighted offsets, their squares and products, the
    // light times the offsets, and the same for the variance (weights squared).
    std::vector<float> mx, my, mxx, mxy, myy;
    std::vector<float> lx[3], ly[3];
    std::vector<float> vx, vy, vxx, vxy, vyy;
    explicit RowSums(int w)
        : sn(size_t(w)), swd(size_t(w)), vn(size_t(w)), vw(size_t(w)), mx(size_t(w)), my(size_t(w)), mxx(size_t(w)),
          mxy(size_t(w)), myy(size_t(w)), vx(size_t(w)), vy(size_t(w)), vxx(size_t(w)), vxy(size_t(w)), vyy(size_t(w))
    {
        for (int c = 0; c < 3; ++c) {
            an[c].assign(size_t(w), 0.0f);
            aw[c].assign(size_t(w), 0.0f);
            lx[c].assign(size_t(w), 0.0f);
            ly[c].assign(size_t(w), 0.0f);
        }
    }
};

// Both filters over the light; the narrow and wide results, their variances and weight sums.
void filterLight(const Planes& p, const std::vector<Offset>& offsets, int threads, std::vector<float> narrow[3],
                 std::vector<float> wide[3], std::vector<float>& narrowVar, std::vector<float>& wideVar, Selection& sel)
{
    const int w = p.w;
    const size_t n = p.size();
    for (int c = 0; c < 3; ++c) {
        narrow[c].assign(n, 0.0f);
        wide[c].assign(n, 0.0f);
    }
    narrowVar.assign(n, 0.0f);
    wideVar.assign(n, 0.0f);
    sel.wideSum.assign(n, 0.0f);
    sel.plane.assign(n, Plane{});
    forRows(p.h, threads, [&](int y) {
        RowSums s(w);
        std::vector<float> maxW(size_t(w), 0.0f), weights(size_t(w), 0.0f);
        const size_t row = size_t(y) * size_t(w);
        auto visitRow = [&](const Offset& o, int xa, int xb, ptrdiff_t shift, const float* __restrict wt) {
            const float* __restrict l0 = p.light[0].data() + row + shift;
            const float* __restrict l1 = p.light[1].data() + row + shift;
            const float* __restrict l2 = p.light[2].data() + row + shift;
            const float* __restrict lv = p.lightVar.data() + row + shift;
            auto add = [&](float* __restrict sum, float* __restrict c0, float* __restrict c1, float* __restrict c2,
                           float* __restrict var) {
                for (int x = xa; x < xb; ++x) {
                    const float v = wt[x];
                    sum[x] += v;
                    c0[x] += v * l0[x];
                    c1[x] += v * l1[x];
                    c2[x] += v * l2[x];
                    var[x] += v * v * lv[x];
                }
            };
            add(s.swd.data(), s.aw[0].data(), s.aw[1].data(), s.aw[2].data(), s.vw.data());
            if (o.narrow) {
                add(s.sn.data(), s.an[0].data(), s.an[1].data(), s.an[2].data(), s.vn.data());
                const float dx = float(o.dx), dy = float(o.dy);
                const float dxx = dx * dx, dxy = dx * dy, dyy = dy * dy;
                float* __restrict mx = s.mx.data();
                float* __restrict my = s.my.data();
                float* __restrict mxx = s.mxx.data();
                float* __restrict mxy = s.mxy.data();
                float* __restrict myy = s.myy.data();
                float* __restrict x0 = s.lx[0].data();
                float* __restrict x1 = s.lx[1].data();
                float* __restrict x2 = s.lx[2].data();
                float* __restrict y0 = s.ly[0].data();
                float* __restrict y1 = s.ly[1].data();
                float* __restrict y2 = s.ly[2].data();
                float* __restrict vx = s.vx.data();
                float* __restrict vy = s.vy.data();
                float* __restrict vxx = s.vxx.data();
                float* __restrict vxy = s.vxy.data();
                float* __restrict vyy = s.vyy.data();
                for (int x = xa; x < xb; ++x) {
                    const float v = wt[x];
                    const float vv = v * v * lv[x];
                    mx[x] += v * dx;
                    my[x] += v * dy;
                    mxx[x] += v * dxx;
                    mxy[x] += v * dxy;
                    myy[x] += v * dyy;
                    const float c0 = v * l0[x], c1 = v * l1[x], c2 = v * l2[x];
                    x0[x] += c0 * dx;
                    x1[x] += c1 * dx;
                    x2[x] += c2 * dx;
                    y0[x] += c0 * dy;
                    y1[x] += c1 * dy;
                    y2[x] += c2 * dy;
                    vx[x] += vv * dx;
                    vy[x] += vv * dy;
                    vxx[x] += vv * dxx;
                    vxy[x] += vv * dxy;
                    vyy[x] += vv * dyy;
                }
            }
        };
        auto visit = [&](int x, size_t q, float wt) {
            const size_t k = size_t(x);
            const float a0 = wt * p.light[0][q], a1 = wt * p.light[1][q], a2 = wt * p.light[2][q];
            const float v = wt * wt * p.lightVar[q];
            s.swd[k] += wt;
            s.aw[0][k] += a0;
            s.aw[1][k] += a1;
            s.aw[2][k] += a2;
            s.vw[k] += v;
            s.sn[k] += wt;
            s.an[0][k] += a0;
            s.an[1][k] += a1;
            s.an[2][k] += a2;
            s.vn[k] += v;
        };
        auto self = [&](int x, size_t i, float wt) {
            visit(x, i, wt);
            const size_t k = size_t(x);
            const float invW = s.swd[k] > 0.0f ? 1.0f / s.swd[k] : 0.0f;
            const Plane pl = planeAtCentre(s.sn[k], s.mx[k], s.my[k], s.mxx[k], s.mxy[k], s.myy[k], kSlopeRidge);
            for (int c = 0; c < 3; ++c) {
                narrow[c][i] = pl.a * s.an[c][k] + pl.b * s.lx[c][k] + pl.c * s.ly[c][k];
                wide[c][i] = s.aw[c][k] * invW;
            }
            narrowVar[i] = pl.a * pl.a * s.vn[k] + 2.0f * pl.a * (pl.b * s.vx[k] + pl.c * s.vy[k]) +
                           pl.b * pl.b * s.vxx[k] + 2.0f * pl.b * pl.c * s.vxy[k] + pl.c * pl.c * s.vyy[k];
            sel.plane[i] = pl;
            wideVar[i] = s.vw[k] * invW * invW;
            sel.wideSum[i] = s.swd[k];
        };
        weighRow(p, offsets, y, maxW, weights, visitRow, self);
    });
}

// The wide filter's share per pixel: its error is its variance plus its bias, the bias being
// what departs from the narrow filter beyond the noise of their difference; all three estimates
// are smoothed over 3x3 pixels first.
void select(const Planes& p, const std::vector<float> narrow[3], const std::vector<float> wide[3],
            const std::vector<float>& narrowVar, const std::vector<float>& wideVar, int threads, Selection& sel)
{
    const int w = p.w, h = p.h;
    const size_t n = p.size();
    std::vector<float> d2(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        float s = 0.0f;
        for (int c = 0; c < 3; ++c) {
            const float d = wide[c][i] - narrow[c][i];
            s += d * d;
        }
        d2[i] = s * (1.0f / 3.0f);
    }
    sel.wide.assign(n, 0.0f);
    sel.change.assign(n, 1.0f);
    forRows(h, threads, [&](int y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            float sd = 0.0f, sn = 0.0f, sw = 0.0f;
            int k = 0;
            for (int yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); ++yy)
                for (int xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx) {
                    const size_t j = size_t(yy) * size_t(w) + size_t(xx);
                    if (p.valid[j] == 0.0f)
                        continue;
                    sd += d2[j];
                    sn += narrowVar[j];
                    sw += wideVar[j];
                    ++k;
                }
            if (k == 0) {
                sel.wide[i] = 1.0f;
                continue;
            }
            const float vn = sn / float(k), vw = sw / float(k);
            const float gain = std::max(0.0f, vn - vw);
            const float bias2 = std::max(0.0f, sd / float(k) - gain);
            const float a = gain + bias2 > 0.0f ? gain / (gain + bias2) : 1.0f;
            sel.wide[i] = a;
            // The filtered light may depart from the pixel's own by a few deviations of its noise,
            // no more: what no noise explains is detail the filters could not tell apart.
            float e2 = 0.0f;
            for (int c = 0; c < 3; ++c) {
                const float d = (1.0f - a) * narrow[c][i] + a * wide[c][i] - p.light[c][i];
                e2 += d * d;
            }
            e2 *= 1.0f / 3.0f;
            const float allowed = kChangeDeviations2 * p.lightVar[i];
            sel.change[i] = e2 > allowed && p.valid[i] != 0.0f ? std::sqrt(allowed / e2) : 1.0f;
        }
    });
}


bool checkInput(const DenoiseInput& in, std::string& why)
{
    if (in.width <= 0 || in.height <= 0) {
        why = "the image has no pixels";
        return false;
    }
    const size_t n = size_t(in.width) * size_t(in.height);
    if (in.color.size() != 3 * n || in.variance.size() != 3 * n || in.albedo.size() != 3 * n ||
        in.normal.size() != 3 * n || in.depth.size() != n) {
        why = "the denoiser's images do not match the image size";
        return false;
    }
    return true;
}

struct Prepared {
    Planes planes;
    std::vector<float> narrow[3], wide[3], narrowVar, wideVar;
    Selection sel;
};

void run(const DenoiseInput& in, const std::vector<const float*>& layers, int threads, const std::vector<Offset>& offsets,
         Prepared& pr)
{
    prepare(in, layers, threads, pr.planes);
    buildGuide(pr.planes, threads);
    filterLight(pr.planes, offsets, threads, pr.narrow, pr.wide, pr.narrowVar, pr.wideVar, pr.sel);
    select(pr.planes, pr.narrow, pr.wide, pr.narrowVar, pr.wideVar, threads, pr.sel);
}

// Pixels whose input was not finite take the mean of their valid neighbours' results (black
// where none is).
void fillInvalid(const Planes& p, float* rgb)
{
    const int w = p.w, h = p.h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            if (p.valid[i] != 0.0f)
                continue;
            float s[3] = {0.0f, 0.0f, 0.0f};
            int k = 0;
            for (int yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); ++yy)
                for (int xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx) {
                    const size_t j = size_t(yy) * size_t(w) + size_t(xx);
                    if (p.valid[j] == 0.0f)
                        continue;
                    for (int c = 0; c < 3; ++c)
                        s[c] += rgb[3 * j + size_t(c)];
                    ++k;
                }
            for (int c = 0; c < 3; ++c)
                rgb[3 * i + size_t(c)] = k ? s[c] / float(k) : 0.0f;
        }
}

}  // namespace

Result denoise(const DenoiseInput& in, std::vector<float>& out, const DenoiseOptions& options)
{
    std::string why;
    if (!checkInput(in, why))
        return Result::failure(why);
    const std::vector<Offset> offsets = filterOffsets();
    Prepared pr;
    run(in, {}, options.threads, offsets, pr);
    const Planes& p = pr.planes;
    const size_t n = p.size();
    out.assign(3 * n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        const float a = pr.sel.wide[i], s = pr.sel.change[i];
        for (int c = 0; c < 3; ++c) {
            const float own = p.light[c][i];
            const float filtered = (1.0f - a) * pr.narrow[c][i] + a * pr.wide[c][i];
            out[3 * i + size_t(c)] = (own + s * (filtered - own)) * p.dem[c][i];
        }
    }
    fillInvalid(p, out.data());
    return Result::success();
}

Result denoiseLayers(const DenoiseInput& in, const std::vector<const float*>& layers, const std::vector<float*>& out,
                     const DenoiseOptions& options)
{
    std::string why;
    if (!checkInput(in, why))
        return Result::failure(why);
    if (layers.size() != out.size())
        return Result::failure("every layer needs an output");
    for (size_t k = 0; k < layers.size(); ++k)
        if (!layers[k] || !out[k])
            return Result::failure("a layer is missing");
    const std::vector<Offset> offsets = filterOffsets();
    Prepared pr;
    run(in, layers, options.threads, offsets, pr);
    const Planes& p = pr.planes;
    const int w = p.w;
    // The same weights again, each neighbour weighed by both filters' shares at the pixel.
    forRows(p.h, options.threads, [&](int y) {
        std::vector<float> maxW(size_t(w), 0.0f);
        std::vector<float> shareN(size_t(w), 0.0f), shareNx(size_t(w), 0.0f), shareNy(size_t(w), 0.0f),
            shareW(size_t(w), 0.0f);
        const size_t row = size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            const size_t i = row + size_t(x);
            const float a = pr.sel.wide[i];
            const Plane& pl = pr.sel.plane[i];
            shareN[size_t(x)] = (1.0f - a) * pl.a;
            shareNx[size_t(x)] = (1.0f - a) * pl.b;
            shareNy[size_t(x)] = (1.0f - a) * pl.c;
            shareW[size_t(x)] = pr.sel.wideSum[i] > 0.0f ? a / pr.sel.wideSum[i] : 0.0f;
        }
        std::vector<std::vector<float>> acc(layers.size() * 3, std::vector<float>(size_t(w), 0.0f));
        // Per neighbour: its weight times the shares of both filters at the pixel, then each
        // layer's light.
        std::vector<float> f(size_t(w), 0.0f), weights(size_t(w), 0.0f);
        std::vector<float> scaled(3 * size_t(w), 0.0f);
        auto visitRow = [&](const Offset& o, int xa, int xb, ptrdiff_t shift, const float* __restrict wt) {
            float* __restrict fk = f.data();
            const float* __restrict sw = shareW.data();
            const float* __restrict sn = shareN.data();
            const float* __restrict snx = shareNx.data();
            const float* __restrict sny = shareNy.data();
            if (o.narrow) {
                const float dx = float(o.dx), dy = float(o.dy);
                for (int x = xa; x < xb; ++x)
                    fk[x] = wt[x] * (sw[x] + sn[x] + snx[x] * dx + sny[x] * dy);
            } else {
                for (int x = xa; x < xb; ++x)
                    fk[x] = wt[x] * sw[x];
            }
            const float* __restrict keep = p.keep.data() + row + shift;
            const float* __restrict valid = p.valid.data() + row + shift;
            for (size_t l = 0; l < layers.size(); ++l) {
                const float* __restrict src = layers[l] + 3 * ptrdiff_t(row) + 3 * shift;
                for (int c = 0; c < 3; ++c) {
                    const float* __restrict dem = p.dem[c].data() + row + shift;
                    float* __restrict a = acc[3 * l + size_t(c)].data();
                    // A pixel whose input was not finite adds nothing (not even 0 x NaN).
                    for (int x = xa; x < xb; ++x) {
                        const float v = fk[x] * src[3 * x + c] * (keep[x] / dem[x]);
                        a[x] += valid[x] != 0.0f ? v : 0.0f;
                    }
                }
            }
        };
        auto visit = [&](int x, size_t q, float wt) {
            if (p.valid[q] == 0.0f)
                return;
            const float fk = wt * (shareW[size_t(x)] + shareN[size_t(x)]);
            for (size_t l = 0; l < layers.size(); ++l)
                for (int c = 0; c < 3; ++c)
                    acc[3 * l + size_t(c)][size_t(x)] += fk * layers[l][3 * q + size_t(c)] * (p.keep[q] / p.dem[c][q]);
        };
        auto self = [&](int x, size_t i, float wt) {
            visit(x, i, wt);
            const float s = pr.sel.change[i];
            const float own = p.valid[i] != 0.0f ? p.keep[i] : 0.0f;
            for (size_t l = 0; l < layers.size(); ++l)
                for (int c = 0; c < 3; ++c) {
                    const float mine = layers[l][3 * i + size_t(c)] * own / p.dem[c][i];
                    const float filtered = acc[3 * l + size_t(c)][size_t(x)];
                    out[l][3 * i + size_t(c)] = (mine + s * (filtered - mine)) * p.dem[c][i];
                }
        };
        weighRow(p, offsets, y, maxW, weights, visitRow, self);
    });
    for (float* o : out)
        fillInvalid(p, o);
    return Result::success();
}

Rgb pixelVariance(const PixelFeatureMeans& f)
{
    if (f.samplesA == 0 || f.samplesB == 0)
        return Rgb(-1.0f);
    // Two halves of nA and nB samples: the variance of the whole mean is (A - B)^2 nA nB / n^2.
    const float nA = float(f.samplesA), nB = float(f.samplesB), n = nA + nB;
    const float k = nA * nB / (n * n);
    const Rgb d = f.halfA - f.halfB;
    return d * d * k;
}

DenoiseInput denoiseInputOf(const Film& film)
{
    DenoiseInput in;
    in.width = film.width();
    in.height = film.height();
    const size_t n = size_t(in.width) * size_t(in.height);
    in.color.assign(3 * n, 0.0f);
    in.variance.assign(3 * n, -1.0f);
    in.albedo.assign(3 * n, 0.0f);
    in.normal.assign(3 * n, 0.0f);
    in.depth.assign(n, 0.0f);
    const ChannelMultipliers ones{1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const size_t i = size_t(y) * size_t(in.width) + size_t(x);
            const Rgb c = film.combined(x, y, ones);
            const PixelFeatureMeans f = film.features(x, y);
            in.color[3 * i] = c.r;
            in.color[3 * i + 1] = c.g;
            in.color[3 * i + 2] = c.b;
            in.albedo[3 * i] = f.albedo.r;
            in.albedo[3 * i + 1] = f.albedo.g;
            in.albedo[3 * i + 2] = f.albedo.b;
            in.normal[3 * i] = f.normal.x;
            in.normal[3 * i + 1] = f.normal.y;
            in.normal[3 * i + 2] = f.normal.z;
            in.depth[i] = f.depth;
            const Rgb v = pixelVariance(f);
            in.variance[3 * i] = v.r;
            in.variance[3 * i + 1] = v.g;
            in.variance[3 * i + 2] = v.b;
        }
    return in;
}

Rgb DenoisedFilm::combined(int x, int y, const ChannelMultipliers& multipliers) const
{
    if (m_layers.empty() || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return {};
    const size_t i = 3 * (size_t(y) * size_t(m_width) + size_t(x));
    Rgb s;
    for (int c = 0; c <= m_lightingChannels; ++c) {
        const float m = multipliers[size_t(c == m_lightingChannels ? kBackgroundChannel : c)];
        const std::vector<float>& l = m_layers[size_t(c)];
        s += Rgb(l[i], l[i + 1], l[i + 2]) * m;
    }
    return s;
}

Result denoiseFilm(const Film& film, DenoisedFilm& out, const DenoiseOptions& options)
{
    const DenoiseInput in = denoiseInputOf(film);
    const int w = film.width(), h = film.height();
    const size_t n = size_t(w) * size_t(h);
    const int kept = film.lightingChannels() + 1;
    std::vector<std::vector<float>> src(size_t(kept), std::vector<float>(3 * n, 0.0f));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            for (int c = 0; c < kept; ++c) {
                const Rgb v = film.channelValue(x, y, c == kept - 1 ? kBackgroundChannel : c);
                src[size_t(c)][3 * i] = v.r;
                src[size_t(c)][3 * i + 1] = v.g;
                src[size_t(c)][3 * i + 2] = v.b;
            }
        }
    std::vector<std::vector<float>> layers(size_t(kept), std::vector<float>(3 * n, 0.0f));
    std::vector<const float*> in_ptrs;
    std::vector<float*> out_ptrs;
    for (int c = 0; c < kept; ++c) {
        in_ptrs.push_back(src[size_t(c)].data());
        out_ptrs.push_back(layers[size_t(c)].data());
    }
    const Result r = denoiseLayers(in, in_ptrs, out_ptrs, options);
    if (!r)
        return r;
    out.m_width = w;
    out.m_height = h;
    out.m_passes = film.passes();
    out.m_lightingChannels = film.lightingChannels();
    out.m_layers = std::move(layers);
    return Result::success();
}

}  // namespace kycore
