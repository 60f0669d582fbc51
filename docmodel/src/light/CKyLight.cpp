/*
 * Holds a light's colour, placement and size together with its photometric distribution, which
 * comes from a file or from text already in memory. Both load paths parse into a new CKyGoniometry
 * and store it, with its flux and file name, only on success, while m_GonioError records the
 * outcome either way. The vector accessors copy plain floats through arrays the caller supplies.
 */
#include "kyobjects/CKyLight.h"

#include "kyobjects/KyText.h"

#include <algorithm>

CKyLight::CKyLight() = default;

int CKyLight::LoadGoniometry(std::u16string_view path)
{
    // A separate object takes the load, so a failure changes only m_GonioError and leaves the
    // earlier distribution, name and flux in place.
    auto gonio = std::make_shared<CKyGoniometry>();
    if (path.empty() || !gonio->Load(ky::toUtf8(path))) {
        // An empty path never reaches Load, so there is no loader error to pass on and Unreadable
        // is set here.
        m_GonioError = path.empty() ? CKyGoniometry::Error::Unreadable : gonio->LastError();
        return 0;
    }
    m_GonioError = CKyGoniometry::Error::None;
    m_FileName = std::u16string(path);
    // The luminous flux the distribution emits (lamp lumens times the luminaire's efficiency).
    m_Flux = gonio->TotalLumens();
    m_pGoniometry = std::move(gonio);
    return 1;
}

int CKyLight::LoadGoniometryText(std::u16string_view fileName, std::string_view text)
{
    auto gonio = std::make_shared<CKyGoniometry>();
    if (!gonio->Parse(text)) {
        m_GonioError = gonio->LastError();
        return 0;
    }
    m_GonioError = CKyGoniometry::Error::None;
    m_FileName = std::u16string(fileName);
    // Has to be read before the move below empties gonio.
    m_Flux = gonio->TotalLumens();
    m_pGoniometry = std::move(gonio);
    return 1;
}

void CKyLight::Color(float out[3]) const
{
    std::copy(m_Color, m_Color + 3, out);
}

void CKyLight::SetColor(const float rgb[3])
{
    std::copy(rgb, rgb + 3, m_Color);
}

void CKyLight::SetColor(float r, float g, float b)
{
    m_Color[0] = r;
    m_Color[1] = g;
    m_Color[2] = b;
}

void CKyLight::Position(float out[3]) const
{
    std::copy(m_Position, m_Position + 3, out);
}

void CKyLight::SetPosition(const float position[3])
{
    std::copy(position, position + 3, m_Position);
}

void CKyLight::Direction(float out[3]) const
{
    std::copy(m_Direction, m_Direction + 3, out);
}

void CKyLight::SetDirection(const float direction[3])
{
    std::copy(direction, direction + 3, m_Direction);
}

void CKyLight::Up(float out[3]) const
{
    std::copy(m_Up, m_Up + 3, out);
}

void CKyLight::SetUp(const float up[3])
{
    std::copy(up, up + 3, m_Up);
}

void CKyLight::Size(float out[2]) const
{
    out[0] = m_Size[0];
    out[1] = m_Size[1];
}

void CKyLight::SetSize(const float size[2])
{
    m_Size[0] = size[0];
    m_Size[1] = size[1];
}
