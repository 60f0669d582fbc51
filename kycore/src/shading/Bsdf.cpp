/*
 * Splits the light at a hit among a GGX reflection, a dielectric interface and a Lambert lobe for
 * materials that are not plain diffuse. initLayered runs once, after the constructor has set the
 * frame and m_wo, and leaves weights and three choice probabilities that the const methods share.
 * sampleLayered spends uLobe on consecutive intervals of those probabilities; for a lobe that
 * overlaps others it divides evaluateAll by the summed density, so evaluateAll and pdfLayered have
 * to cover the same lobes with the same roughness. Delta lobes appear only in sampling and add
 * nothing to evaluation or density.
 */
#include "shading/Bsdf.h"

#include "sky/FastMath.h"

namespace kycore {

namespace {

float ggxD(float cosH, float alpha)
{
    // Needs alpha above 0: at cosH = 1 the result is 1 / (pi * a2), about 1.27 for alpha 0.5,
    // while alpha 0 would give 0 / 0. Callers return early or count as delta before that happens.
    const float a2 = alpha * alpha;
    const float c2 = cosH * cosH;
    const float d = c2 * (a2 - 1.0f) + 1.0f;
    return a2 / (kPi * d * d);
}

float ggxG1(float cosV, float alpha)
{
    // The absolute cosine lets the same term serve a refracted direction, which lies below the
    // surface. The result is 1 head-on and falls towards grazing angles.
    const float c = std::fabs(cosV);
    const float a2 = alpha * alpha;
    return 2.0f * c / (c + std::sqrt(a2 + (1.0f - a2) * c * c));
}

// Visible-normal sampling of an isotropic GGX distribution (local frame, z up).
Vec3 sampleVisibleNormal(const Vec3& v, float alpha, float u1, float u2)
{
    // Stretching the view by alpha turns the problem into sampling a hemisphere of roughness 1;
    // the last line of the function undoes the stretch on the normal.
    const Vec3 vh = normalize(Vec3(alpha * v.x, alpha * v.y, v.z));
    const float lensq = vh.x * vh.x + vh.y * vh.y;
    // Looking straight down the normal leaves no tangential part to normalise, so a fixed axis
    // stands in.
    const Vec3 t1 = lensq > 0.0f ? Vec3(-vh.y, vh.x, 0.0f) / std::sqrt(lensq) : Vec3(1, 0, 0);
    const Vec3 t2 = cross(vh, t1);
    const float r = std::sqrt(u1);
    float sinPhi, cosPhi;
    fastmath::sinCos2Pi(u2, sinPhi, cosPhi);
    const float p1 = r * cosPhi;
    float p2 = r * sinPhi;
    const float s = 0.5f * (1.0f + vh.z);
    // Squeezes the disk sample to the part of the hemisphere seen from vh: head-on s is 1 and p2
    // stays as it is, at grazing s is 0.5 and the half facing away is folded out.
    p2 = (1.0f - s) * std::sqrt(std::max(0.0f, 1.0f - p1 * p1)) + s * p2;
    const Vec3 nh = t1 * p1 + t2 * p2 + vh * std::sqrt(std::max(0.0f, 1.0f - p1 * p1 - p2 * p2));
    // The floor on z keeps the micro-normal strictly above the surface, so normalize has a nonzero
    // vector.
    return normalize(Vec3(alpha * nh.x, alpha * nh.y, std::max(1e-6f, nh.z)));
}

Vec3 reflect(const Vec3& wo, const Vec3& n)
{
    return n * (2.0f * dot(wo, n)) - wo;
}

// Refracts wo (pointing away) through a surface with normal n on wo's side; eta = nt / ni.
bool refract(const Vec3& wo, const Vec3& n, float eta, Vec3& wt)
{
    const float cosI = dot(wo, n);
    const float inv = 1.0f / eta;
    const float sin2T = inv * inv * std::max(0.0f, 1.0f - cosI * cosI);
    // Total internal reflection, possible only for eta below 1: with eta = 1 / 1.5 and cosI = 0.6,
    // sin2T is 2.25 * 0.64 = 1.44. wt is left unwritten then.
    if (sin2T >= 1.0f)
        return false;
    const float cosT = std::sqrt(1.0f - sin2T);
    // The component along n comes to exactly -cosT, and the tangential part is that of -wo scaled
    // by 1 / eta, so wt is a unit vector on the far side.
    wt = -wo * inv + n * (inv * cosI - cosT);
    return true;
}

// min(max()) rather than std::clamp: the same result (NaN stays NaN) without branches.
float clampUnit(float v)
{
    return std::min(std::max(v, 0.0f), 1.0f);
}

Rgb clampUnit(const Rgb& c)
{
    return {clampUnit(c.r), clampUnit(c.g), clampUnit(c.b)};
}

float schlick(float cosTheta)
{
    // The clamp stops a cosine rounded slightly above 1 from giving a negative base. The fifth
    // power takes three multiplications; cosTheta 0.5 gives 0.03125.
    const float m = std::clamp(1.0f - cosTheta, 0.0f, 1.0f);
    const float m2 = m * m;
    return m2 * m2 * m;
}

}  // namespace

Rgb highlightTintOf(const Material& m, const Rgb& base)
{
    // A material's own tint overrides the highlight type, metallic included.
    if (m.ownHighlightTint) [[unlikely]]
        return clampUnit(m.highlightTint);
    switch (m.highlightType) {
    case HighlightType::Metallic: return base;
    case HighlightType::Custom: {
        // Saturation fades from white to the highlight colour: 0.25 with pure red gives (1, 0.75,
        // 0.75).
        const float s = std::clamp(m.highlightSaturation, 0.0f, 1.0f);
        return Rgb(1.0f) * (1.0f - s) + m.highlightColor * s;
    }
    case HighlightType::White:
    default: return Rgb(1.0f);
    }
}

float fresnelDielectric(float cosI, float eta)
{
    cosI = std::clamp(cosI, 0.0f, 1.0f);
    const float sin2T = (1.0f - cosI * cosI) / (eta * eta);
    // Past the critical angle everything is reflected. Returning here also keeps cosT above 0, so
    // neither denominator below can vanish.
    if (sin2T >= 1.0f)
        return 1.0f;
    const float cosT = std::sqrt(1.0f - sin2T);
    const float rs = (cosI - eta * cosT) / (cosI + eta * cosT);
    const float rp = (eta * cosI - cosT) / (eta * cosI + cosT);
    // Unpolarised light takes the mean of both polarisations: head-on with eta 1.5 they are -0.2
    // and 0.2, which gives 0.04.
    return 0.5f * (rs * rs + rp * rp);
}

void Bsdf::initLayered(const Material& m, const Rgb& base, bool frontFace, bool thin)
{
    const Vec3& wo = m_wo;
    m_woLocal = {dot(wo, m_t), dot(wo, m_b), dot(wo, m_n)};
    // A shading normal can lean away from the viewer, so the cosine may be zero or negative; the
    // floor keeps the divisions by m_cosO finite.
    m_cosO = std::max(1e-4f, m_woLocal.z);
    m_transparency = std::clamp(m.transparency, 0.0f, 1.0f);
    m_reflection = std::clamp(m.reflectionIntensity, 0.0f, 1.0f);
    m_fresnel = std::clamp(m.fresnel, 0.0f, 1.0f);
    m_metallic = m.highlightType == HighlightType::Metallic;
    m_specTint = highlightTintOf(m, base);
    const float sharp = std::clamp(m.reflectionSharpness, 0.0f, 1.0f);
    const float rough = 1.0f - sharp;
    m_alpha = std::max(rough * rough, 0.0f);
    // Sharpness 0.97 gives alpha 0.0009 and counts as a mirror, 0.9 gives 0.01 and stays a GGX
    // lobe. Setting alpha to 0 makes evaluateGlossy and pdfGlossy return nothing for the mirror.
    m_glossyDelta = m_alpha < 1e-3f;
    if (m_glossyDelta)
        m_alpha = 0.0f;
    const bool widened = m.reflectionShader == ReflectionShader::Balanced;
    // With a mirror-sharp Balanced material this is 0.05 while m_alpha is 0, so point lights still
    // leave a highlight. Sampling keeps m_alpha.
    m_highlightAlpha = widened ? std::max(m_alpha, 0.05f) : m_alpha;

    // The reflection layer takes its share first, transparency from the rest, diffuse the remainder.
    const Rgb spec = m_reflection > 0.0f ? specularWeight(m_cosO) : Rgb();
    // The largest channel sets the share for all three, so reflection plus what lies below cannot
    // exceed 1 in a channel. A spec of (0.4, 0.2, 0.1) leaves 0.6; with base 0.8 and transparency
    // 0.5 the diffuse albedo is 0.24. specularWeight reads m_metallic, m_specTint, m_fresnel and
    // m_reflection, which therefore have to be set earlier.
    const float specMax = std::min(1.0f, spec.maxComponent());
    const float rest = 1.0f - specMax;
    m_diffuse = base * (rest * (1.0f - m_transparency));
    // Holds the reflection layer's loss but not the transparency, which the users of this tint
    // multiply in.
    m_transmitTint = (m.ownTransmitColor ? clampUnit(m.transmitColor) : base) * rest;
    m_transFresnel = std::clamp(m.transparencyFresnel, 0.0f, 2.0f);
    m_roughTransmit = m.roughTransparency && !m_glossyDelta;
    const float ior = std::clamp(m.ior, 1.0f, 3.0f);
    m_thin = thin;
    // Leaving a solid body inverts the index, which makes total internal reflection possible; a
    // thin sheet keeps the outside value from both sides.
    m_eta = frontFace || thin ? ior : 1.0f / ior;
    // Equals m_pTransmit before normalisation. Evaluation needs this share of the energy, while
    // m_pTransmit becomes a probability.
    m_dielectricShare = m_transparency * rest;
    m_cosONg = std::max(1e-4f, dot(wo, m_ng));

    m_pDiffuse = m_diffuse.average();
    m_pGlossy = spec.average();
    m_pTransmit = m_transparency * rest;
    // IOR 1 passes light straight through whatever the roughness: that stays a delta lobe.
    m_roughDielectric = m_roughTransmit && m_pTransmit > 0.0f && std::fabs(m_eta - 1.0f) > 1e-4f && !thin;
    const float total = m_pDiffuse + m_pGlossy + m_pTransmit;
    // Continuing the example, shares of 0.24, 0.233 and 0.3 become about 0.31, 0.30 and 0.39. A
    // surface that scatters nothing keeps three zeros, and sampleLayered then returns false.
    if (total > 0.0f) {
        const float inv = 1.0f / total;
        m_pDiffuse *= inv;
        m_pGlossy *= inv;
        m_pTransmit *= inv;
    }
}

Rgb Bsdf::roughAlbedo() const
{
    if (m_plain)
        return m_diffuse;
    Rgb a = m_diffuse;
    if (m_pGlossy > 0.0f && !m_glossyDelta)
        a += specularWeight(m_cosO);
    // Counts the tint in full, without splitting off the Fresnel reflection.
    if (m_roughDielectric)
        a += m_transmitTint * m_transparency;
    return Rgb(std::min(a.r, 1.0f), std::min(a.g, 1.0f), std::min(a.b, 1.0f));
}

Rgb Bsdf::specularWeight(float cosTheta) const
{
    // (1 - f) * tint + f * Schlick(F0 = tint for metals, 4 % of tint otherwise), times intensity.
    const float fr = schlick(cosTheta);
    // m_fresnel blends a constant tint with the Schlick curve: for a white non-metal at full
    // intensity seen head-on, 0 gives 1, 0.5 gives 0.52 and 1 gives 0.04.
    const Rgb f0 = m_metallic ? m_specTint : m_specTint * 0.04f;
    const Rgb curve = f0 + (Rgb(1.0f) - f0) * fr;
    return (m_specTint * (1.0f - m_fresnel) + curve * m_fresnel) * m_reflection;
}

Rgb Bsdf::evaluateGlossy(const Vec3& wi, float alpha) const
{
    const float cosI = dot(wi, m_n);
    if (cosI <= 0.0f || alpha <= 0.0f)
        return {};
    const Vec3 h = normalize(wi + m_wo);
    const float cosH = dot(h, m_n);
    const float d = ggxD(cosH, alpha);
    const float g = ggxG1(m_cosO, alpha) * ggxG1(cosI, alpha);
    // The result includes the cosine of wi, which cancels the cosI in the usual 4 * cosI * cosO
    // denominator. Fresnel is taken at the micro-normal here, whereas the layer split in
    // initLayered uses m_cosO.
    return specularWeight(std::max(0.0f, dot(wi, h))) * (d * g / (4.0f * m_cosO));
}

float Bsdf::pdfGlossy(const Vec3& wi, float alpha) const
{
    const float cosI = dot(wi, m_n);
    if (cosI <= 0.0f || alpha <= 0.0f)
        return 0.0f;
    const Vec3 h = normalize(wi + m_wo);
    // The visible-normal density carries dot(wo, h) and the reflection Jacobian divides by 4 *
    // dot(wo, h), so that factor drops out. This has to stay the density of sampleVisibleNormal
    // followed by reflect.
    return ggxG1(m_cosO, alpha) * ggxD(dot(h, m_n), alpha) / (4.0f * m_cosO);
}

Rgb Bsdf::evaluateLayered(const Vec3& wi, bool highlights, bool pointLight) const
{
    // Reflection lobes: both directions on the viewer's side of the geometric surface.
    if (dot(wi, m_ng) <= 0.0f)
        return m_roughDielectric ? evaluateDielectric(wi) : Rgb();
    Rgb f = m_roughDielectric ? evaluateDielectric(wi) : Rgb();
    const float cosI = dot(wi, m_n);
    if (cosI <= 0.0f)
        return f;
    f += m_diffuse * (cosI * kInvPi);
    const float alpha = pointLight ? m_highlightAlpha : m_alpha;
    // Tests the chosen alpha rather than m_glossyDelta, so that a widened mirror highlight passes.
    if (highlights && m_reflection > 0.0f && alpha > 0.0f)
        f += evaluateGlossy(wi, alpha);
    return f;
}

Rgb Bsdf::evaluateAll(const Vec3& wi) const
{
    // Unlike evaluateLayered this ignores m_highlightAlpha, because the samples it weights were
    // drawn with m_alpha.
    Rgb f = m_roughDielectric ? evaluateDielectric(wi) : Rgb();
    if (dot(wi, m_ng) <= 0.0f)
        return f;
    const float cosI = dot(wi, m_n);
    if (cosI <= 0.0f)
        return f;
    f += m_diffuse * (cosI * kInvPi);
    if (m_reflection > 0.0f && !m_glossyDelta)
        f += evaluateGlossy(wi, m_alpha);
    return f;
}

float Bsdf::pdfLayered(const Vec3& wi) const
{
    // Already multiplied by m_pTransmit, as the other terms are by their own choice probability.
    const float dielectric = m_roughDielectric ? pdfDielectric(wi) : 0.0f;
    if (dot(wi, m_ng) <= 0.0f)
        return dielectric;
    const float cosI = dot(wi, m_n);
    if (cosI <= 0.0f)
        return dielectric;
    float p = dielectric + m_pDiffuse * cosI * kInvPi;
    // A mirror keeps its choice probability but adds no density, so the total then integrates to
    // less than 1.
    if (m_pGlossy > 0.0f && !m_glossyDelta)
        p += m_pGlossy * pdfGlossy(wi, m_alpha);
    return p;
}

bool Bsdf::dielectricHalfVector(const Vec3& wi, bool reflected, Vec3& h, float& fresnel) const
{
    // Reflection: the half vector; refraction: the generalised half vector wo + eta wi (Walter
    // et al. 2007), both turned to the viewer's side of the surface.
    h = reflected ? wi + m_wo : m_wo + wi * m_eta;
    // A vanishing vector has no direction. The squared length also equals the squared denominator
    // of the refraction formulas, so this test keeps those divisions finite; the negated form
    // rejects NaN too.
    if (!(dot(h, h) > 1e-12f))
        return false;
    h = normalize(h);
    // With eta 1.5 and light going straight through, wo + eta * wi is 0.5 long and points into the
    // body, so it is turned back.
    if (dot(h, m_ng) < 0.0f)
        h = -h;
    const float cosOH = dot(m_wo, h), cosIH = dot(wi, h);
    // A facet can only reflect between directions on its own front side, or refract between
    // opposite sides.
    if (cosOH <= 0.0f || (reflected ? cosIH <= 0.0f : cosIH >= 0.0f))
        return false;
    // Has to match the reflectance sampleLayered chooses with, since pdfDielectric uses it as that
    // choice's probability.
    fresnel = std::min(1.0f, m_transFresnel * fresnelDielectric(cosOH, m_eta));
    return true;
}

Rgb Bsdf::evaluateDielectric(const Vec3& wi) const
{
    const float cosI = dot(wi, m_ng);
    const bool reflected = cosI > 0.0f;
    Vec3 h;
    float fr;
    if (cosI == 0.0f || !dielectricHalfVector(wi, reflected, h, fr))
        return {};
    const float d = ggxD(dot(h, m_ng), m_alpha);
    const float g = ggxG1(m_cosONg, m_alpha) * ggxG1(cosI, m_alpha);
    // The reflected part takes no transmission tint.
    if (reflected)
        return Rgb(m_dielectricShare * fr * d * g / (4.0f * m_cosONg));
    const float cosOH = dot(m_wo, h), cosIH = dot(wi, h);
    const float denom = cosOH + m_eta * cosIH;
    // Radiance is not rescaled by eta^2 at the interface, as with smooth glass: through a pane
    // the two rescalings cancel.
    const float t = (1.0f - fr) * d * g * m_eta * m_eta * std::fabs(cosIH) * cosOH / (m_cosONg * denom * denom);
    return m_transmitTint * (m_transparency * t);
}

float Bsdf::pdfDielectric(const Vec3& wi) const
{
    const float cosI = dot(wi, m_ng);
    const bool reflected = cosI > 0.0f;
    Vec3 h;
    float fr;
    if (cosI == 0.0f || !dielectricHalfVector(wi, reflected, h, fr))
        return 0.0f;
    const float cosOH = dot(m_wo, h);
    // Visible-normal density of h, then the change of variables to wi.
    const float visible = ggxG1(m_cosONg, m_alpha) * cosOH * ggxD(dot(h, m_ng), m_alpha) / m_cosONg;
    // The factors fr and 1 - fr are the odds at which sampleLayered reflects or refracts; each
    // branch then has its own Jacobian from h to wi.
    if (reflected)
        return m_pTransmit * fr * visible / (4.0f * cosOH);
    const float cosIH = dot(wi, h);
    const float denom = cosOH + m_eta * cosIH;
    return m_pTransmit * (1.0f - fr) * visible * m_eta * m_eta * std::fabs(cosIH) / (denom * denom);
}

Rgb Bsdf::straightTransmission() const
{
    if (!(m_pTransmit > 0.0f) || m_roughDielectric)
        return {};
    // Brings the index back to its value from outside, at least 1, so that the exit face does not
    // reflect totally: 1 / 1.5 becomes 1.5.
    const float ior = std::max(m_eta, 1.0f / m_eta);
    const float fr = std::min(1.0f, m_transFresnel * fresnelDielectric(std::max(0.0f, dot(m_wo, m_ng)), ior));
    return m_transmitTint * (m_transparency * (1.0f - fr));
}

bool Bsdf::sampleLayered(float uLobe, float u1, float u2, BsdfSample& out) const
{
    if (uLobe < m_pDiffuse) {
        float cosI;
        out.wi = cosineDirection(u1, u2, cosI);
        out.lobe = LobeDiffuse;
        out.delta = false;
        if ((m_pGlossy <= 0.0f || m_glossyDelta) && !m_roughDielectric) {
            // Only the diffuse lobe has a density here: f cos / pdf is the albedo over its choice.
            if (!(cosI > 0.0f) || dot(out.wi, m_ng) <= 0.0f)
                return false;
            out.pdf = m_pDiffuse * cosI * kInvPi;
            out.weight = m_diffuse * (1.0f / m_pDiffuse);
            return true;
        }
        // The other lobes could have produced this direction too, so the density and the value
        // both sum over all of them.
        out.pdf = pdf(out.wi);
        if (out.pdf <= 0.0f)
            return false;
        out.weight = evaluateAll(out.wi) * (1.0f / out.pdf);
        return true;
    }
    if (uLobe < m_pDiffuse + m_pGlossy) {
        if (m_glossyDelta) {
            out.wi = reflect(m_wo, m_n);
            // Mirroring about the shading normal can send the ray below the real surface; such a
            // sample is dropped.
            if (dot(out.wi, m_ng) <= 0.0f)
                return false;
            out.lobe = LobeSpecular;
            out.delta = true;
            out.pdf = m_pGlossy;
            out.weight = specularWeight(m_cosO) / m_pGlossy;
            return true;
        }
        const Vec3 h = sampleVisibleNormal(m_woLocal, m_alpha, u1, u2);
        // The sampled normal is in the shading frame, the same one m_woLocal was expressed in.
        const Vec3 hw = normalize(m_t * h.x + m_b * h.y + m_n * h.z);
        out.wi = reflect(m_wo, hw);
        if (dot(out.wi, m_ng) <= 0.0f || dot(out.wi, m_n) <= 0.0f)
            return false;
        out.lobe = LobeGlossy;
        out.delta = false;
        out.pdf = pdf(out.wi);
        if (out.pdf <= 0.0f)
            return false;
        out.weight = evaluateAll(out.wi) * (1.0f / out.pdf);
        return true;
    }
    // Reached with no transmission when all probabilities are zero or when rounding leaves uLobe
    // just past their sum.
    if (m_pTransmit <= 0.0f)
        return false;
    // Dielectric: reflect with the (weighted) Fresnel share, otherwise refract.
    Vec3 micro = m_ng;
    if (m_roughTransmit && m_alpha > 0.0f && !m_thin) {
        // Micro-normal about the geometric side, so rough glass stays on the right side.
        Vec3 t, b;
        // m_t and m_b belong to the shading normal, so the geometric normal needs a frame of its
        // own.
        orthonormalBasis(m_ng, t, b);
        const Vec3 woL(dot(m_wo, t), dot(m_wo, b), m_cosONg);
        const Vec3 h = sampleVisibleNormal(woL, m_alpha, u1, u2);
        micro = normalize(t * h.x + b * h.y + m_ng * h.z);
    }
    const float cosI = std::max(0.0f, dot(m_wo, micro));
    const float fr = std::min(1.0f, m_transFresnel * fresnelDielectric(cosI, m_eta));
    // Reuse u1 rescaled for the reflect/refract choice only on smooth interfaces.
    const float uChoice = (uLobe - m_pDiffuse - m_pGlossy) / m_pTransmit;
    // The place of uLobe within its interval, stretched to 0..1, decides; u1 and u2 stay free for
    // the micro-normal. With shares 0.31, 0.30 and 0.39, uLobe 0.8 gives about 0.49.
    if (uChoice < fr) {
        out.wi = reflect(m_wo, micro);
        if (dot(out.wi, m_ng) <= 0.0f)
            return false;
        // The Fresnel factor is absent because the branch was chosen with that probability; the
        // last factor is the share the reflection layer leaves.
        out.weight = Rgb(1.0f) * m_transparency / m_pTransmit * (1.0f - std::min(1.0f, specularWeight(m_cosO).maxComponent()));
    } else {
        if (m_eta == 1.0f || m_thin) {
            out.wi = -m_wo;
        } else if (!refract(m_wo, micro, m_eta, out.wi)) {
            // fresnelDielectric gives 1 under total internal reflection, but an m_transFresnel
            // below 1 lets some samples get here, where no refracted direction exists.
            return false;
        }
        if (dot(out.wi, m_ng) >= 0.0f)
            return false;
        out.weight = m_transmitTint * (m_transparency / m_pTransmit);
    }
    out.lobe = LobeTransmission;
    if (m_roughDielectric) {
        // A rough interface has a density like the other lobes, so light sampling and this
        // sample meet by multiple importance sampling.
        out.delta = false;
        out.pdf = pdf(out.wi);
        if (!(out.pdf > 0.0f))
            return false;
        // Replaces the smooth-interface weight set above, since other lobes may share this
        // direction.
        out.weight = evaluateAll(out.wi) * (1.0f / out.pdf);
        return true;
    }
    out.delta = true;
    out.pdf = m_pTransmit;
    return true;
}

}  // namespace kycore
