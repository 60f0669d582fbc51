// The scattering of one surface point, built from a Material and the hit: a Lambert diffuse
// lobe, a GGX reflection lobe (delta when the sharpness is 1) and a dielectric interface
// (smooth, or rough through GGX microfacets when the material allows roughness; a rough one is
// evaluated towards lights on both sides). Directions are world-space unit vectors pointing
// away from the surface. Built per hit on the stack by a render thread; docs/shading.md defines
// every weight.
#pragma once

#include "kycore/Material.h"
#include "sky/FastMath.h"

#include <algorithm>
#include <cmath>

namespace kycore {

enum LobeFlags : uint8_t {
    LobeNone = 0,
    LobeDiffuse = 1,
    LobeGlossy = 2,        // GGX reflection, evaluable
    LobeSpecular = 4,      // delta reflection
    LobeTransmission = 8,  // the dielectric interface (evaluable only when rough)
};

struct BsdfSample {
    Vec3 wi;
    Rgb weight;        // f * |cos| / pdf
    float pdf = 0.0f;  // solid angle; for delta lobes the discrete probability of the lobe
    uint8_t lobe = LobeNone;
    bool delta = false;  // not reachable by light sampling: no MIS
};

class Bsdf {
public:
    // n: shading normal, ng: geometric normal (both unit, any side); wo: towards the viewer.
    // frontFace: wo arrives from the side ng points to (entering a transparent body).
    // thin: the surface is a single sheet; light passes it unbent, reflected as by a face of
    // the material's IOR on either side.
    // Plain diffuse surfaces, the commonest, are set up and used inline; every other material
    // goes through the layered model out of line.
    Bsdf(const Material& m, const Rgb& baseColor, const Vec3& n, const Vec3& ng, const Vec3& wo, bool frontFace, bool thin = false)
        : m_wo(wo)
    {
        // Work on the viewer's side of the surface: CAD faces are often single-sided or flipped.
        // Computed in locals first: the arguments may alias the members as far as the compiler
        // knows, which would make it reload them after every store.
        const Vec3 gn = dot(ng, wo) < 0.0f ? -ng : ng;
        const Vec3 sn = dot(n, gn) < 0.0f ? -n : n;
        Vec3 t, b;
        orthonormalBasis(sn, t, b);
        m_ng = gn;
        m_n = sn;
        m_t = t;
        m_b = b;
        // min(max()) clamps without branches; NaN stays NaN as with std::clamp.
        const Rgb base(std::min(std::max(baseColor.r, 0.0f), 1.0f), std::min(std::max(baseColor.g, 0.0f), 1.0f),
                       std::min(std::max(baseColor.b, 0.0f), 1.0f));
        if (!(m.reflectionIntensity > 0.0f) && !(m.transparency > 0.0f)) [[likely]] {
            // The Lambert lobe alone, chosen always.
            m_plain = true;
            m_diffuse = base;
            m_transmitTint = base;
            m_pDiffuse = m_diffuse.average() > 0.0f ? 1.0f : 0.0f;
            return;
        }
        initLayered(m, base, frontFace, thin);
    }

    // f * |cos(wi)| for the evaluable lobes, wi on either side; highlights = false leaves the
    // glossy lobe out.
    // pointLight: light from a source without area, which the Balanced shader widens the
    // highlight for (such sources are never hit by sampled rays, so nothing is counted twice).
    Rgb evaluate(const Vec3& wi, bool highlights = true, bool pointLight = false) const
    {
        if (!m_plain) [[unlikely]]
            return evaluateLayered(wi, highlights, pointLight);
        // Both directions on the viewer's side of the geometric surface.
        const float cosI = dot(wi, m_n);
        if (dot(wi, m_ng) <= 0.0f || cosI <= 0.0f)
            return {};
        return m_diffuse * (cosI * kInvPi);
    }
    float pdf(const Vec3& wi) const
    {
        if (!m_plain) [[unlikely]]
            return pdfLayered(wi);
        const float cosI = dot(wi, m_n);
        if (dot(wi, m_ng) <= 0.0f || cosI <= 0.0f)
            return 0.0f;
        return m_pDiffuse * cosI * kInvPi;
    }
    bool sample(float uLobe, float u1, float u2, BsdfSample& out) const
    {
        if (!m_plain) [[unlikely]]
            return sampleLayered(uLobe, u1, u2, out);
        if (!(uLobe < m_pDiffuse))
            return false;
        // f cos / pdf is the albedo over the lobe's choice.
        float cosI;
        out.wi = cosineDirection(u1, u2, cosI);
        out.lobe = LobeDiffuse;
        out.delta = false;
        if (!(cosI > 0.0f) || dot(out.wi, m_ng) <= 0.0f)
            return false;
        out.pdf = m_pDiffuse * cosI * kInvPi;
        out.weight = m_diffuse * (1.0f / m_pDiffuse);
        return true;
    }

    // Share of the light the diffuse lobe reflects (for ambient terms), per colour.
    Rgb diffuseAlbedo() const { return m_diffuse; }
    // Share of the light towards the viewer the evaluable lobes scatter (diffuse, rough
    // reflection, rough transmission), per colour, at most 1: what a denoiser divides by.
    Rgb roughAlbedo() const;
    bool hasEvaluableLobes() const { return m_pDiffuse > 0.0f || (m_pGlossy > 0.0f && !m_glossyDelta) || m_roughDielectric; }
    bool isTransparent() const { return m_pTransmit > 0.0f; }
    // The Lambert lobe alone: sample() takes no decision from its lobe number.
    bool isPlain() const { return m_plain; }
    // The share of the light arriving along -wo that passes a smooth interface and goes on in a
    // straight line (what shadow rays through daylight portals carry): the transmitted tint
    // times one minus the Fresnel reflectance at the angle outside the body, which both faces of
    // a pane share. Black for rough (scattering) interfaces and opaque surfaces.
    Rgb straightTransmission() const;
    const Vec3& normal() const { return m_n; }
    float alpha() const { return m_alpha; }

private:
    // A cosine-weighted direction about the shading normal and its cosine; the frame is
    // orthonormal, so the direction is a unit vector as it stands.
    Vec3 cosineDirection(float u1, float u2, float& cosI) const
    {
        const float r = std::sqrt(u1);
        float sinPhi, cosPhi;
        fastmath::sinCos2Pi(u2, sinPhi, cosPhi);
        cosI = std::sqrt(std::max(0.0f, 1.0f - u1));
        return m_t * (r * cosPhi) + m_b * (r * sinPhi) + m_n * cosI;
    }
    // Everything but the plain diffuse surface: reflection layer, dielectric and their lobes.
    void initLayered(const Material& m, const Rgb& base, bool frontFace, bool thin);
    Rgb evaluateLayered(const Vec3& wi, bool highlights, bool pointLight) const;
    float pdfLayered(const Vec3& wi) const;
    bool sampleLayered(float uLobe, float u1, float u2, BsdfSample& out) const;
    Rgb specularWeight(float cosTheta) const;
    Rgb evaluateGlossy(const Vec3& wi, float alpha) const;
    float pdfGlossy(const Vec3& wi, float alpha) const;
    // Every lobe with the sampling roughness: what a sampled direction's weight divides.
    Rgb evaluateAll(const Vec3& wi) const;
    // The rough dielectric interface: f * |cos| and the density of sampling it (choice included).
    Rgb evaluateDielectric(const Vec3& wi) const;
    float pdfDielectric(const Vec3& wi) const;
    // The rough interface's micro-normal for wi and the weighted Fresnel reflectance there;
    // false where no micro-normal leads from wo to wi.
    bool dielectricHalfVector(const Vec3& wi, bool reflected, Vec3& h, float& fresnel) const;

    Vec3 m_n, m_ng, m_t, m_b, m_wo;
    Vec3 m_woLocal;
    float m_cosO = 0.0f;
    Rgb m_diffuse;        // Lambert albedo after the layers above it
    Rgb m_specTint;
    float m_reflection = 0.0f;
    float m_fresnel = 0.0f;
    bool m_metallic = false;
    float m_alpha = 0.0f;          // GGX roughness of the reflection lobe
    float m_highlightAlpha = 0.0f; // roughness light sampling uses for highlights
    bool m_glossyDelta = false;
    float m_transparency = 0.0f;
    Rgb m_transmitTint;
    float m_eta = 1.0f;            // inside over outside index along wo
    float m_transFresnel = 1.0f;
    bool m_roughTransmit = false;
    bool m_roughDielectric = false;
    bool m_thin = false;           // a single sheet: transmission goes straight on  // rough and bending (IOR not 1): evaluable
    float m_cosONg = 1.0f;           // wo against the geometric normal
    float m_dielectricShare = 0.0f;  // transparency of what the reflection layer leaves
    float m_pDiffuse = 0.0f, m_pGlossy = 0.0f, m_pTransmit = 0.0f;
    bool m_plain = false;  // the Lambert lobe alone
};

// The tint of a material's reflection at a point of base colour `base`: white, the base colour
// (metallic) or the custom highlight colour by its saturation; a map's own tint when it has one.
Rgb highlightTintOf(const Material& m, const Rgb& base);

// Dielectric Fresnel reflectance for cosine cosI (>= 0) and relative index eta = nt / ni.
float fresnelDielectric(float cosI, float eta);

}  // namespace kycore
