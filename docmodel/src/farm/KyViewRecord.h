// Inside the library: a camera as the view and model files hold it, and the one list of its
// fields in file order that both the writer and the reader walk (docs/formats.md, "Model and
// view files").
#pragma once

#include "kyobjects/CKyView.h"

#include <string>

namespace ky {

struct ViewValues {
    int projection = 0;
    float eye[3] = {}, direction[3] = {}, up[3] = {};
    float fov = 0, parallelWidth = 0, eyeDistance = 0;
    int resolutionType = 0, width = 0, height = 0, pixelWidth = 0, pixelHeight = 0, totalPixels = 0, pageUnits = 0;
    float page[2] = {};
    int density = 0, panoramaWidth = 0;
    float depthOfField = 0, focalDistance = 0, nearClip = 0, farClip = 0;
    int useRegion = 0;
    float region[4] = {};
    float brightness = 0, burn = 0, saturation = 0, worldAvgLum = 0;
    float multipliers[CKyView::kNumChannelMultipliers] = {};
    int bgOverride = 0, bgType = 0;
    float bgColor[3] = {};
    std::string bgImage;  // UTF-8
    float verticalShift = 0;
};

// Visits the fields of `v` in file order: `io` has i32, f32, floats(pointer, count), text and
// lateF32 (a value that files written before it existed do not have).
template <class Io, class Values>
void visitViewFields(Io& io, Values& v)
{
    io.i32(v.projection);
    io.floats(v.eye, 3);
    io.floats(v.direction, 3);
    io.floats(v.up, 3);
    io.f32(v.fov);
    io.f32(v.parallelWidth);
    io.f32(v.eyeDistance);
    for (auto* n : {&v.resolutionType, &v.width, &v.height, &v.pixelWidth, &v.pixelHeight, &v.totalPixels, &v.pageUnits})
        io.i32(*n);
    io.floats(v.page, 2);
    io.i32(v.density);
    io.i32(v.panoramaWidth);
    for (auto* f : {&v.depthOfField, &v.focalDistance, &v.nearClip, &v.farClip})
        io.f32(*f);
    io.i32(v.useRegion);
    io.floats(v.region, 4);
    for (auto* f : {&v.brightness, &v.burn, &v.saturation, &v.worldAvgLum})
        io.f32(*f);
    io.floats(v.multipliers, CKyView::kNumChannelMultipliers);
    io.i32(v.bgOverride);
    io.i32(v.bgType);
    io.floats(v.bgColor, 3);
    io.text(v.bgImage);
    io.lateF32(v.verticalShift);
}

}  // namespace ky
