// One background of a document: what is seen directly (target 0), in reflections (1), through
// refraction (2), or as the sky's own colour-and-image or HDR background (3). Plain value.
#pragma once

#include <string>

struct KyBackground {
    // 0 colour and image, 1 image (older documents; shown as 0 with the image switched on),
    // 2 HDR image mapped on a sphere, 3 HDR image mapped on a plane or cylinder.
    int m_Type = 0;
    // 1: the picture m_ImageFile is drawn over the colours (type 0).
    int m_UseImage = 0;
    // Brightness multiplier of the whole background (1 = as stored).
    float m_Multiplier = 1.0f;
    // 0 solid colour (m_Colors[0]), 1 gradient bottom -> top (colours 0 and 2),
    // 2 three colours bottom, middle, top.
    int m_ColorType = 0;
    // RGB 0..1: index 0 bottom (and the solid colour), 1 middle, 2 top.
    float m_Colors[3][3] = {{0.55f, 0.6f, 0.65f}, {0.7f, 0.78f, 0.88f}, {0.3f, 0.45f, 0.75f}};
    // Elevation in radians (0 horizon, pi/2 zenith) at which gradient colour i is reached.
    float m_GradientAngles[3] = {-0.2f, 0.0f, 1.5707964f};
    // Picture drawn over the colours; a name found with CKyToolkit::FindFile.
    std::u16string m_ImageFile;
    // Picture mapping: 0 planar (behind the image, filling it), 1 cylindrical, 2 spherical.
    int m_Projection = 0;
    // Azimuth of the picture's centre, radians, clockwise from north.
    float m_ImageRotation = 0.0f;
    // Cylindrical mapping: elevation of the picture's bottom (index 0) and top (1), radians.
    float m_ImageAngles[2] = {-0.1745329f, 0.5235988f};
    // Cylindrical mapping: horizontal angle covered by the picture's width, radians.
    float m_WidthAngle = 6.2831855f;
    // Planar mapping: picture size as a fraction of the image (1 = fills it) and offset of the
    // picture's centre in image widths/heights (0 = centred).
    float m_XScale = 1.0f;
    float m_YScale = 1.0f;
    float m_XOffset = 0.0f;
    float m_YOffset = 0.0f;
    // HDR picture (types 2 and 3): file, rotation about the vertical axis (radians), blur
    // 0 (sharp) ... 1 (fully diffuse) and colour saturation (1 = as stored, 0 = grey).
    std::u16string m_HdrFile;
    float m_HdrRotation = 0.0f;
    float m_HdrBlur = 0.0f;
    float m_HdrSaturation = 1.0f;

    bool operator==(const KyBackground&) const = default;
};
