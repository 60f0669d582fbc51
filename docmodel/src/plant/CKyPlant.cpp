/*
 * Stores a plant's settings: integers are clamped into range, unusable float values leave the old
 * one standing, and the position is copied unchecked.
 */
#include "kyobjects/CKyPlant.h"

#include <algorithm>
#include <cmath>

CKyPlant::CKyPlant() = default;

void CKyPlant::SetAge(int years)
{
    m_Age = std::clamp(years, 1, 100);
}

void CKyPlant::SetDiameter(float meters)
{
    if (std::isfinite(meters) && meters > 0.0f)
        m_Diameter = meters;
}

void CKyPlant::SetSeason(int season)
{
    m_Season = std::clamp(season, int(EarlySpring), int(Winter));
}

void CKyPlant::SetPrune(float fraction)
{
    // The finite test comes first because std::clamp would return a NaN unchanged.
    if (std::isfinite(fraction))
        m_Prune = std::clamp(fraction, 0.0f, 1.0f);
}

void CKyPlant::Position(float out[3]) const
{
    std::copy(m_Position, m_Position + 3, out);
}

void CKyPlant::SetPosition(const float position[3])
{
    std::copy(position, position + 3, m_Position);
}

void CKyPlant::SetHeight(float meters)
{
    if (std::isfinite(meters) && meters >= 0.0f)
        m_Height = meters;
}
