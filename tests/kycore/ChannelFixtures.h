// Small scenes that show what a material lets through and where it reflects, for the tests of
// map channels.
#pragma once

#include "RenderFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace kytest {

// A plate over an area light of luminance 20 facing up, seen from above against a black sky:
// what the camera sees is the light let through the plate (an area light reflects nothing).
inline double seenThrough(const Material& plate)
{
    auto scene = std::make_shared<Scene>();
    scene->addInstance(scene->addMesh(floorMesh(2.0f, scene->addMaterial(plate))), Transform::translation({0, 0, 1}));
    Light light;
    light.kind = LightKind::Area;
    light.position = {-5, -5, 0};
    light.edgeU = {10, 0, 0};
    light.edgeV = {0, 10, 0};
    light.fluxLumens = 20.0f * kPi * 100.0f;
    scene->addLight(light);
    EXPECT_TRUE(scene->commit().ok);
    RenderSettings settings;
    settings.ambient = AmbientLevel::Off;
    settings.maxThreads = 2;
    // Each sample either passes or is reflected: 4600 samples give the share within about 0.007.
    const RenderRun run = render(scene, lookAt({0, 0, 3}, {0, 0, 0}, 0.4f, {0, 1, 0}), 32, 32, settings, 8);
    return centreLuminance(*run.film, 12) / 20.0;
}

// The mean luminance of the columns [x0, x1) of a film's middle rows.
inline double columnsLuminance(const Film& film, int x0, int x1)
{
    double s = 0.0;
    int n = 0;
    for (int y = film.height() / 4; y < 3 * film.height() / 4; ++y)
        for (int x = x0; x < x1; ++x) {
            s += film.combined(x, y, unitMultipliers()).luminance();
            ++n;
        }
    return s / n;
}

// Looking straight down at a plate 2 m wide (x = -1..1, image x along world x) in a furnace of
// radiance 1, 32 x 32 pixels.
inline std::shared_ptr<Film> plateFromAbove(const Material& plate, Engine engine, int passes)
{
    auto scene = std::make_shared<Scene>();
    scene->addInstance(scene->addMesh(floorMesh(1.0f, scene->addMaterial(plate))), Transform());
    scene->setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(1.0f), 0));
    EXPECT_TRUE(scene->commit().ok);
    RenderSettings settings;
    settings.engine = engine;
    settings.ambient = AmbientLevel::Off;
    settings.maxThreads = 2;
    // 2 m wide at 2 m: the image spans the plate.
    return render(scene, lookAt({0, 0, 2}, {0, 0, 0}, 2.0f * std::atan(0.5f), {0, 1, 0}), 32, 32, settings, passes).film;
}

}  // namespace kytest
