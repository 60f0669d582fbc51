// One artificial light of the drawing, as a value: windows get copies from the host
// (CCPServices::GetLight), edit them and hand them back; the host adds them to the document
// (CKyDoc::AddLight) for rendering. Copying is cheap: a loaded photometric distribution is
// shared between copies and never changed once loaded. User-interface thread.
//
// Units: metres, radians, lumens, colours RGB 0..1.
#pragma once

#include "CKyGoniometry.h"
#include "KyVersion.h"

#include <memory>
#include <string>
#include <string_view>

class KY_EXPORT CKyLight {
public:
    // Bits of m_Flags.
    static constexpr int kOn = 1;
    static constexpr int kVisible = 2;               // the light's shape is seen in the image
    static constexpr int kBrightnessFromFile = 4;    // flux from the photometric file
    static constexpr int kIncandescentWatts = 8;     // brightness shown in watts (flux / 17)
    static constexpr int kLuminaire = 16;            // a fixture grouping several lights
    // Bits of m_Flags2.
    static constexpr int kUseObjectColor = 1;

    // Values of Distribution.
    static constexpr int kOmni = 1;
    static constexpr int kSpot = 2;
    static constexpr int kDiffuse = 3;       // emits from one side of an area (cosine law)
    static constexpr int kPhotometric = 5;   // intensity distribution of a photometric file

    // Values of Geometry: the emitting shape.
    static constexpr int kPoint = 1;        // a point (Size is ignored)
    static constexpr int kSphere = 2;       // a sphere of radius Size()[0]
    static constexpr int kRectangle = 3;    // a rectangle Size()[0] x Size()[1], facing Direction
    static constexpr int kLinear = 4;       // a line of Length() along the Up vector
    static constexpr int kFromDrawing = 5;  // new lights: the host decides when placing it (a
                                            // point unless the drawing gives a shape)

    // Lumens per incandescent watt used when showing brightness in watts.
    static constexpr float kLumensPerWatt = 17.0f;

    CKyLight();

    // Public words the windows read and write directly.
    int m_Flags = kOn;
    int m_Flags2 = 0;
    // Luminaire strength: multiplier of every light of the fixture.
    float m_Strength = 1.0f;

    int Geometry() const { return m_Geometry; }
    void SetGeometry(int geometry) { m_Geometry = geometry; }
    int Distribution() const { return m_Distribution; }
    void SetDistribution(int distribution) { m_Distribution = distribution; }

    // Reads an IES LM-63 file (UTF-16 path). Nonzero when loaded: the distribution, the file
    // name and, when the file states lamp lumens (or with absolute photometry, the
    // integrated lumens), the flux are replaced. On failure the light is unchanged and
    // LastGoniometryError tells why.
    int LoadGoniometry(std::u16string_view path);
    // The same for the text of a photometric file that travelled without its file (a model
    // file); fileName is only remembered.
    int LoadGoniometryText(std::u16string_view fileName, std::string_view text);
    CKyGoniometry::Error LastGoniometryError() const { return m_GonioError; }
    // The loaded distribution, or null.
    const CKyGoniometry* Goniometry() const { return m_pGoniometry.get(); }
    // The photometric file (empty when none was loaded).
    const std::u16string& FileName() const { return m_FileName; }

    const std::u16string& Name() const { return m_Name; }
    void SetName(std::u16string_view name) { m_Name = std::u16string(name); }

    // Luminous flux in lumens.
    float Flux() const { return m_Flux; }
    void SetFlux(float lumens) { m_Flux = lumens; }
    void Color(float out[3]) const;
    void SetColor(const float rgb[3]);
    void SetColor(float r, float g, float b);
    // Full cone angle of a spot light, radians.
    float Beam() const { return m_Beam; }
    void SetBeam(float radians) { m_Beam = radians; }
    // Softness of a spot's edge / scattering of a diffuser, 0 (hard) ... 0.5.
    float Diffuser() const { return m_Diffuser; }
    void SetDiffuser(float value) { m_Diffuser = value; }
    // Lighting channel 0 ... 7.
    int Channel() const { return m_Channel; }
    void SetChannel(int channel) { m_Channel = channel; }

    // Placement in the drawing (metres), the aim direction (unit vector the light points to:
    // spot axis, area normal, photometric nadir) and the up vector (photometric 0-degree
    // plane, length axis of linear lights).
    void Position(float out[3]) const;
    void SetPosition(const float position[3]);
    void Direction(float out[3]) const;
    void SetDirection(const float direction[3]);
    void Up(float out[3]) const;
    void SetUp(const float up[3]);
    // Emitter size: sphere radius (Size[0]) or rectangle width and height (metres).
    void Size(float out[2]) const;
    void SetSize(const float size[2]);
    // Length of a linear light, metres.
    float Length() const { return m_Length; }
    void SetLength(float meters) { m_Length = meters; }

    // Whether the on bit is set.
    bool IsOn() const { return (m_Flags & kOn) != 0; }

private:
    int m_Geometry = kFromDrawing;
    int m_Distribution = kOmni;
    std::u16string m_Name;
    std::u16string m_FileName;
    std::shared_ptr<const CKyGoniometry> m_pGoniometry;
    CKyGoniometry::Error m_GonioError = CKyGoniometry::Error::None;
    float m_Flux = 1700.0f;
    float m_Color[3] = {1.0f, 1.0f, 1.0f};
    float m_Beam = 0.7853982f;
    float m_Diffuser = 0.1f;
    int m_Channel = 0;
    float m_Position[3] = {0.0f, 0.0f, 2.5f};
    float m_Direction[3] = {0.0f, 0.0f, -1.0f};
    float m_Up[3] = {1.0f, 0.0f, 0.0f};
    float m_Size[2] = {0.1f, 0.1f};
    float m_Length = 1.0f;
};
