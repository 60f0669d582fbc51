// Pieces of the Hybrid engine's benchmarks and tests: the daylit sources whose channels they
// compare, and the error measure they compare images with. Header-only.
#pragma once

#include "kycore/DaylightSky.h"
#include "kycore/Scene.h"
#include "kycore/SceneEnvironment.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

namespace hybridscene {

// A square area lamp of `side` metres facing down, its corner at `corner` (the square spans
// +x and -y from it), giving `lumens`.
inline kycore::Light downLamp(kycore::Vec3 corner, float side, float lumens)
{
    kycore::Light lamp;
    lamp.kind = kycore::LightKind::Area;
    lamp.position = corner;
    lamp.edgeU = {side, 0, 0};
    lamp.edgeV = {0, -side, 0};  // edgeU x edgeV = -Z
    lamp.fluxLumens = lumens;
    return lamp;
}

// A 1 m square lamp of 4000 lm at 3 m facing down in lighting channel 2, and the daylight sky
// (channel 0) with its sun (channel 1) high in the south-east. The scene is not committed.
inline void addLampAndDaylight(kycore::Scene& scene)
{
    using namespace kycore;
    Light lamp = downLamp({-0.5f, 0.5f, 3.0f}, 1.0f, 4000.0f);
    lamp.channel = 2;
    scene.addLight(lamp);
    DaylightSettings day;
    day.sunDirection = normalize(Vec3(0.2f, -0.6f, 0.75f));
    SceneEnvironment::Setup env;
    env.daylight = std::make_shared<DaylightSky>(day);
    env.skyChannel = 0;
    env.sunChannel = 1;
    scene.setEnvironment(std::make_shared<SceneEnvironment>(env));
}

// Per-pixel RMS error of a size x size image against a reference, over blocks of 2 x 2 pixels
// (the reference's own noise averages down faster that way).
inline double blockRmse(const std::vector<double>& a, const std::vector<double>& ref, int size)
{
    double e = 0.0;
    int n = 0;
    for (int y = 0; y + 1 < size; y += 2)
        for (int x = 0; x + 1 < size; x += 2) {
            double d = 0.0;
            for (int k = 0; k < 4; ++k) {
                const std::size_t i = std::size_t((y + k / 2) * size + x + k % 2);
                d += a[i] - ref[i];
            }
            e += (d / 4) * (d / 4);
            ++n;
        }
    return std::sqrt(e / n);
}

}  // namespace hybridscene
