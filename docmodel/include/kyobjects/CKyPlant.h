// A parametric plant placed by the host: which plant definition it grows from, where it
// stands, and the four values the plant dialogs edit. Plain value, copyable. User-interface
// thread.
#pragma once

#include "KyVersion.h"

#include <string>

class KY_EXPORT CKyPlant {
public:
    // Values of Season.
    enum { EarlySpring = 0, Spring = 1, LateSpring = 2, Summer = 3, LateSummer = 4, Autumn = 5, Winter = 6 };

    CKyPlant();

    // Age in years 1 ... 100 (values outside are clamped).
    int Age() const { return m_Age; }
    void SetAge(int years);
    // Crown diameter in metres (> 0; other values are refused).
    float Diameter() const { return m_Diameter; }
    void SetDiameter(float meters);
    // 0 Early Spring ... 6 Winter (values outside are clamped).
    int Season() const { return m_Season; }
    void SetSeason(int season);
    // Fraction of the crown pruned away, 0 ... 1 (clamped).
    float Prune() const { return m_Prune; }
    void SetPrune(float fraction);

    // The plant definition file ("*.KyPlant") and the random seed that varies the plant.
    const std::u16string& DefinitionFile() const { return m_DefinitionFile; }
    void SetDefinitionFile(std::u16string path) { m_DefinitionFile = std::move(path); }
    int Seed() const { return m_Seed; }
    void SetSeed(int seed) { m_Seed = seed; }

    // Placement: base point in metres, rotation about the vertical axis in radians, and the
    // plant's height in metres (0 = from the definition at the current age).
    void Position(float out[3]) const;
    void SetPosition(const float position[3]);
    float Rotation() const { return m_Rotation; }
    void SetRotation(float radians) { m_Rotation = radians; }
    float Height() const { return m_Height; }
    void SetHeight(float meters);

    bool operator==(const CKyPlant&) const = default;

private:
    int m_Age = 10;
    float m_Diameter = 4.0f;
    int m_Season = Summer;
    float m_Prune = 0.0f;
    std::u16string m_DefinitionFile;
    int m_Seed = 1;
    float m_Position[3] = {0.0f, 0.0f, 0.0f};
    float m_Rotation = 0.0f;
    float m_Height = 0.0f;
};
