// What the placements' render properties, the materials' reflection shaders and the document's
// colour bleed change along a path, shared by the three engines: the colour a surface passes on
// to other surfaces, and the image's alpha (coverage) through transparent objects.
#pragma once

#include "integrators/PathIntegrator.h"
#include "integrators/RenderContext.h"
#include "shading/Bsdf.h"

namespace kycore {

// The material's reflection shader: whether its reflections hide the emitters they show, and
// whether it shows highlights of the lights.
inline bool hidesEmitters(ReflectionShader s)
{
    return s == ReflectionShader::NoLightSourceReflections || s == ReflectionShader::NoLightSourceReflectionOrHighlight;
}

inline bool showsHighlights(ReflectionShader s)
{
    return s != ReflectionShader::NoHighlight && s != ReflectionShader::NoLightSourceReflectionOrHighlight;
}

inline const ObjectProperties& propertiesOf(const SurfaceHit& hit)
{
    static const ObjectProperties defaults;
    return hit.props ? *hit.props : defaults;
}

// The colour a surface scatters with. Where the path has already scattered (its light goes on
// to light another surface, not to the camera) the colour keeps its luminance and only
// colorBleed of its hue: at 0 a red wall lights its neighbour as a grey one of the same
// brightness would. Seen directly, through mirrors or through glass, a surface keeps its colour.
inline Rgb scatteringColour(const RenderContext& ctx, const Rgb& base, bool afterScatter)
{
    const float bleed = ctx.settings.colorBleed;
    if (!afterScatter || !(bleed < 1.0f))
        return base;
    const float y = base.luminance();
    const float k = std::max(bleed, 0.0f);
    return Rgb(std::max(0.0f, y + k * (base.r - y)), std::max(0.0f, y + k * (base.g - y)), std::max(0.0f, y + k * (base.b - y)));
}

// The alpha of one camera path: 1 where it meets a surface (0 on an object that writes no
// alpha), and, through transparent surfaces whose transparency reaches the alpha, decided by
// what the path meets beyond them along straight refractions: 0 where it leaves the scene
// there. Averaged over the samples, the alpha behind clear glass is the share of the view that
// does not pass through to the background.
struct CoverageTracker {
    bool open = true;  // still deciding (the camera ray and straight refractions after it)

    void surface(const RenderContext& ctx, const SurfaceHit& hit, PixelSample& out)
    {
        if (!open)
            return;
        const ObjectProperties& p = propertiesOf(hit);
        if (!p.writesAlpha) {
            out.alpha = 0.0f;
            open = false;
            return;
        }
        out.alpha = 1.0f;
        open = ctx.settings.transparentAlpha && p.transparentAlpha && hit.material && hit.material->transparency > 0.0f;
    }
    void covered(PixelSample& out)
    {
        if (open)
            out.alpha = 1.0f;
        open = false;
    }
    void escaped(PixelSample& out)
    {
        if (open)
            out.alpha = 0.0f;
        open = false;
    }
    void bounce(const BsdfSample& bs)
    {
        if (open && !(bs.lobe == LobeTransmission && bs.delta))
            open = false;
    }
};

}  // namespace kycore
