// CKyLight and IES LM-63 photometric files: real-format fixtures with known lumens and peak
// candela, symmetry expansion, tilt, and refusal of broken files.
#include "kyobjects/CKyGoniometry.h"
#include "kyobjects/CKyLight.h"
#include "kyobjects/KyText.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Both ends are included: angles(0, 90, 5) gives 19 values and angles(0, 180, 5) gives 37. Callers
// pass these counts to iesFile themselves.
std::string angles(double from, double to, double step)
{
    std::ostringstream out;
    // The small tolerance keeps the last angle if repeated adding ends slightly above it.
    for (double a = from; a <= to + 1e-9; a += step)
        out << a << (a + step <= to + 1e-9 ? " " : "");
    return out.str();
}

// A photometric file: header lines, TILT line (and tilt data), then the numeric block.
std::string iesFile(const std::string& header, const std::string& tilt, double lumens, double multiplier, int nV,
                    int nH, int type, const std::string& vAngles, const std::string& hAngles,
                    const std::string& candela, double secondFactor = 1.0)
{
    // The header has to end with a line break and the tilt text must not, as one is added here.
    // The counts nV and nH are written as given and not taken from the lists, so a test can make
    // them disagree.
    std::ostringstream out;
    out << header << tilt << "\n";
    // In LM-63 order: lamps, lumens per lamp, candela multiplier, both angle counts, photometric
    // type, units (2 is metres), then width, length and height. The next line holds the ballast
    // factor, the second factor and the input watts.
    out << "1 " << lumens << " " << multiplier << " " << nV << " " << nH << " " << type << " 2 0.5 0.6 0.1\n";
    out << "1.0 " << secondFactor << " 42\n" << vAngles << "\n" << hAngles << "\n" << candela << "\n";
    return out.str();
}

std::string repeat(const std::string& v, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += v + (i + 1 < n ? " " : "");
    return s;
}

// Gives peak * cos(angle) in steps of 5 degrees. More than 19 values would go past 90 degrees,
// where the cosine turns negative and the parser refuses the file.
std::string lambert(double peak, int nV)
{
    std::ostringstream out;
    for (int i = 0; i < nV; ++i)
        out << peak * std::cos(i * 5.0 * kPi / 180.0) << " ";
    return out.str();
}

std::filesystem::path writeFile(const std::string& name, const std::string& text)
{
    const auto path = zem::test::makeTempFolder("ies") / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

}  // namespace

// Parses one file for each edition and layout, and compares the totals with values worked out by
// hand. The total comes from integrating the candela values, not from the rated lumens: 100 cd in
// all directions must give 4 * pi * 100 = 1257 lm although the file says 1000. The second factor
// counts in the 1995 file but is ignored in those of 2002 and 2019.
TEST(Goniometry, RealFormatFixturesGiveKnownLumensAndPeak)
{
    // 1000 lm spread evenly over the 4 * pi steradians of a sphere is about 79.6 cd.
    const double iso = 1000.0 / (4.0 * kPi);
    struct Case {
        const char* what;
        std::string text;
        // The tolerance is relative to the lumens. It is widest for the cosine lamp, whose curve
        // is known only at 5 degree steps.
        double lumens, peak, tolerance;
    };
    // The cosine lamp peaks at 250 * 2 = 500 cd and gives pi * 500 = 1571 lm. In the quadrant file
    // the intensity runs from 100 over 200 to 300 with the horizontal angle, so its mean is 200.
    // The tilt table starts at 0.5 for angle 0, which halves 100 cd to 50. The bilateral file ends
    // at 90 degrees, so just half a sphere, 2 * pi, counts.
    const Case cases[] = {
        {"2002, isotropic, full sphere",
         iesFile("IESNA:LM-63-2002\n[TEST] iso\n[MANUFAC] Zem\n", "TILT=NONE", 1000, 1, 37, 1, 1, angles(0, 180, 5), "0",
                 repeat(std::to_string(iso), 37)),
         1000.0, iso, 1e-3},
        {"1995, cosine downlight, multiplier 2",
         iesFile("IESNA:LM-63-1995\n[TEST] lambert\n", "TILT=NONE", -1, 2, 19, 1, 1, angles(0, 90, 5), "0",
                 lambert(250.0, 19)),
         kPi * 500.0, 500.0, 0.005},
        {"1991, quadrant symmetry",
         iesFile("IESNA91\n[TEST] quad\n", "TILT=NONE", 1000, 1, 3, 3, 1, "0 90 180", "0 45 90",
                 "100 100 100 200 200 200 300 300 300"),
         4.0 * kPi * 200.0, 300.0, 1e-4},
        {"1986, no version line, TILT=INCLUDE",
         iesFile("Any text of a 1986 file\nsecond line\n", "TILT=INCLUDE\n1\n3\n0 45 90\n0.5 0.4 0.3", 1000, 1, 3, 1, 1,
                 "0 90 180", "0", "100 100 100"),
         0.5 * 4.0 * kPi * 100.0, 50.0, 1e-4},
        {"1995, ballast-lamp factor 0.9 applies",
         iesFile("IESNA:LM-63-1995\n", "TILT=NONE", 1000, 1, 3, 1, 1, "0 90 180", "0", "100 100 100", 0.9),
         0.9 * 4.0 * kPi * 100.0, 90.0, 1e-4},
        {"2002, the future-use factor does not apply",
         iesFile("IESNA:LM-63-2002\n", "TILT=NONE", 1000, 1, 3, 1, 1, "0 90 180", "0", "100 100 100", 0.9),
         4.0 * kPi * 100.0, 100.0, 1e-4},
        {"2019, file generation type does not apply",
         iesFile("IES:LM-63-2019\n[TEST] x\n", "TILT=NONE", 1000, 1, 3, 1, 1, "0 90 180", "0", "100 100 100", 1.00001),
         4.0 * kPi * 100.0, 100.0, 1e-6},
        {"bilateral 0-180, commas and line breaks",
         iesFile("IESNA:LM-63-2002\n", "TILT=NONE", 1000, 1, 2, 2, 1, "0,\n90", "0\n180", "80, 80,\n80 80"),
         2.0 * kPi * 80.0, 80.0, 1e-4},
    };
    for (const auto& c : cases) {
        CKyGoniometry g;
        ASSERT_TRUE(g.Parse(c.text)) << c.what << ": " << CKyGoniometry::ErrorText(g.LastError());
        EXPECT_NEAR(g.TotalLumens(), c.lumens, c.lumens * c.tolerance) << c.what;
        EXPECT_NEAR(g.PeakCandela(), c.peak, c.peak * 1e-5) << c.what;
        // Whatever symmetry the file uses, the horizontal angles are expanded to a full turn in
        // radians, so users need no symmetry rules of their own.
        EXPECT_FLOAT_EQ(g.HorizontalAngles().front(), 0.0f) << c.what;
        EXPECT_NEAR(g.HorizontalAngles().back(), 2 * kPi, 1e-5) << c.what;
    }
}

// The file covers 0 to 90 degrees and the rest is mirrored: 135 reads as 180 - 135 = 45 and gives
// 200, and 270 reads as 90 and gives 300. Angles outside one turn wrap first, so -45 and 405 also
// end at 45. Between two measured planes the value is linear, so 22.5 gives 150.
TEST(Goniometry, SymmetryAndInterpolation)
{
    CKyGoniometry g;
    ASSERT_TRUE(g.Parse(iesFile("IESNA91\n", "TILT=NONE", 1000, 1, 3, 3, 1, "0 90 180", "0 45 90",
                                "100 100 100 200 200 200 300 300 300")));
    const float deg = float(kPi / 180.0);
    struct Case {
        float phiDeg, expected;
    };
    for (const Case c : {Case{0, 100}, Case{45, 200}, Case{90, 300}, Case{135, 200}, Case{180, 100}, Case{270, 300},
                         Case{315, 200}, Case{22.5f, 150}, Case{-45, 200}, Case{405, 200}})
        EXPECT_NEAR(g.Intensity(90 * deg, c.phiDeg * deg), c.expected, 1e-3) << c.phiDeg;

    CKyGoniometry down;
    ASSERT_TRUE(down.Parse(iesFile("IESNA:LM-63-2002\n", "TILT=NONE", -1, 1, 19, 1, 1, angles(0, 90, 5), "0",
                                   lambert(400.0, 19))));
    // With a single horizontal angle the lamp is the same all round, so the second argument makes
    // no difference here or in the next check.
    EXPECT_NEAR(down.Intensity(0.0f, 1.0f), 400.0f, 1e-3);
    // 400 * cos(60 degrees) = 200.
    EXPECT_NEAR(down.Intensity(60 * deg, 2.0f), 200.0f, 0.5f);
    EXPECT_EQ(down.Intensity(120 * deg, 0.0f), 0.0f) << "nothing above the measured range";
    EXPECT_FLOAT_EQ(down.Width(), 0.5f);
    EXPECT_FLOAT_EQ(down.InputWatts(), 42.0f);
    // Lumens of -1 mark absolute photometry in LM-63; the value is passed on as it stands and
    // callers must not use it as a flux.
    EXPECT_EQ(down.RatedLumens(), -1.0f);
}

// Each broken text is parsed by an object that already holds a good file. Parse must name the
// right error and keep the loaded distribution, so it can replace its data only after the whole
// text has been accepted.
TEST(Goniometry, BrokenFilesAreRefused)
{
    // Also the source of the truncated case: cutting its last four characters leaves one candela
    // value of the three announced.
    const std::string good = iesFile("IESNA:LM-63-2002\n", "TILT=NONE", 1000, 1, 3, 1, 1, "0 90 180", "0", "1 2 3");
    using E = CKyGoniometry::Error;
    struct Case {
        const char* what;
        std::string text;
        E error;
    };
    // The cases with bad counts carry a single angle and value, yet expect BadCounts and not
    // Truncated, so the counts have to be judged before the lists are read. The binary texts are
    // given with a length because the first starts with a zero byte, which would otherwise end the
    // string at once.
    const Case cases[] = {
        {"empty", "", E::NotIes},
        {"no TILT line", "IESNA:LM-63-2002\n[TEST] x\n1 2 3\n", E::NotIes},
        {"tilt file", "IESNA:LM-63-2002\nTILT=lamp.tlt\n1 1000 1 3 1 1 2 0 0 0\n1 1 1\n0 90 180\n0\n1 2 3\n", E::TiltFile},
        {"truncated", good.substr(0, good.size() - 4), E::Truncated},
        {"NaN", iesFile("IESNA:LM-63-2002\n", "TILT=NONE", 1000, 1, 3, 1, 1, "0 90 180", "0", "1 nan 3"), E::BadNumber},
        {"garbage token", iesFile("IESNA:LM-63-2002\n", "TILT=NONE", 1000, 1, 3, 1, 1, "0 90 180", "0", "1 x2 3"),
         E::BadNumber},
        {"negative candela", iesFile("IESNA:LM-63-2002\n", "TILT=NONE", 1000, 1, 3, 1, 1, "0 90 180", "0", "1 -2 3"),
         E::NegativeIntensity},
        {"huge count", iesFile("IESNA:LM-63-2002\n", "TILT=NONE", 1000, 1, 100000000, 1, 1, "0", "0", "1"), E::BadCounts},
        {"negative count", iesFile("IESNA:LM-63-2002\n", "TILT=NONE", 1000, 1, -3, 1, 1, "0", "0", "1"), E::BadCounts},
        {"fractional count", "IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 2.5 1 1 2 0 0 0\n1 1 1\n0 90\n0\n1 2\n", E::BadCounts},
        {"too many values", iesFile("IESNA:LM-63-2002\n", "TILT=NONE", 1000, 1, 1441, 1441, 1, "0", "0", "1"),
         E::BadCounts},
        {"angles out of order", iesFile("IESNA:LM-63-2002\n", "TILT=NONE", 1000, 1, 3, 1, 1, "0 90 45", "0", "1 2 3"),
         E::BadAngles},
        {"angle beyond 180", iesFile("IESNA:LM-63-2002\n", "TILT=NONE", 1000, 1, 3, 1, 1, "0 90 190", "0", "1 2 3"),
         E::BadAngles},
        {"odd horizontal range", iesFile("IESNA:LM-63-2002\n", "TILT=NONE", 1000, 1, 1, 2, 1, "0", "10 120", "1 1"),
         E::BadAngles},
        {"type B", iesFile("IESNA:LM-63-2002\n", "TILT=NONE", 1000, 1, 3, 1, 2, "0 90 180", "0", "1 2 3"),
         E::UnsupportedType},
        {"type A", iesFile("IESNA:LM-63-2002\n", "TILT=NONE", 1000, 1, 3, 1, 3, "0 90 180", "0", "1 2 3"),
         E::UnsupportedType},
        {"binary junk before TILT", std::string("\x00\xff\x10TILT=NONE\n\x01\x02", 16), E::NotIes},
        {"binary junk after TILT", std::string("TILT=NONE\n\x01\x02\xff", 13), E::BadNumber},
    };
    for (const auto& c : cases) {
        CKyGoniometry g;
        ASSERT_TRUE(g.Parse(good));
        const float before = g.TotalLumens();
        EXPECT_FALSE(g.Parse(c.text)) << c.what;
        EXPECT_EQ(g.LastError(), c.error) << c.what << ": " << CKyGoniometry::ErrorText(g.LastError());
        // Compared exactly, since an untouched distribution gives the very same number.
        EXPECT_EQ(g.TotalLumens(), before) << c.what << " leaves the loaded distribution";
    }
}

// Tries failing files on a light without a distribution first, then a good file, then a bad one
// again. The two stages show that failure neither sets a name nor changes the flux, and later does
// not drop the name already held.
TEST(CKyLight, LoadGoniometryReplacesFileAndFluxOnlyOnSuccess)
{
    const auto good = writeFile("down.ies", iesFile("IESNA:LM-63-2002\n", "TILT=NONE", -1, 1, 19, 1, 1,
                                                    angles(0, 90, 5), "0", lambert(100.0, 19)));
    // The numeric block stops after two numbers, which is reported as Truncated.
    const auto bad = writeFile("bad.ies", "IESNA:LM-63-2002\nTILT=NONE\n1 2\n");
    CKyLight light;
    light.SetDistribution(CKyLight::kPhotometric);
    // Differs clearly from the 314 lm of the good file, so an unwanted change of the flux would
    // show.
    light.SetFlux(1700.0f);
    EXPECT_EQ(light.LoadGoniometry(ky::fromPath(bad)), 0);
    EXPECT_EQ(light.LastGoniometryError(), CKyGoniometry::Error::Truncated);
    EXPECT_EQ(light.FileName(), u"");
    EXPECT_EQ(light.Flux(), 1700.0f);
    EXPECT_EQ(light.LoadGoniometry(u"/no/such/file.ies"), 0);
    EXPECT_EQ(light.LastGoniometryError(), CKyGoniometry::Error::Unreadable);
    // A pipe under a photometric file's name is refused at once (reading it would never end).
    const auto pipe = bad.parent_path() / "pipe.ies";
    // mkfifo fails if the name already exists, so the folder must not hold such a pipe yet.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(light.LoadGoniometry(ky::fromPath(pipe)), 0);
    EXPECT_EQ(light.LastGoniometryError(), CKyGoniometry::Error::Unreadable);
    EXPECT_EQ(light.FileName(), u"");

    ASSERT_NE(light.LoadGoniometry(ky::fromPath(good)), 0);
    EXPECT_EQ(light.FileName(), ky::fromPath(good));
    // A cosine lamp of 100 cd gives pi * 100 = 314 lm, which replaces the 1700 set by hand.
    EXPECT_NEAR(light.Flux(), kPi * 100.0, 0.5);
    ASSERT_NE(light.Goniometry(), nullptr);
    CKyLight copy = light;
    EXPECT_EQ(copy.Goniometry(), light.Goniometry()) << "copies share the distribution";

    EXPECT_EQ(light.LoadGoniometry(ky::fromPath(bad)), 0);
    EXPECT_EQ(light.FileName(), ky::fromPath(good)) << "a failed load keeps the previous file";
}

TEST(CKyLight, ValuesAndDefaults)
{
    CKyLight light;
    EXPECT_EQ(light.Geometry(), CKyLight::kFromDrawing);
    EXPECT_EQ(light.Distribution(), CKyLight::kOmni);
    EXPECT_TRUE(light.IsOn());
    // Assigning replaces all flags at once. Neither of these two means switched on, so IsOn
    // becomes false.
    light.m_Flags = CKyLight::kLuminaire | CKyLight::kIncandescentWatts;
    EXPECT_FALSE(light.IsOn());
    light.SetColor(0.1f, 0.2f, 0.3f);
    float c[3];
    light.Color(c);
    EXPECT_EQ(c[2], 0.3f);
    light.SetBeam(0.5f);
    light.SetDiffuser(0.25f);
    light.SetChannel(3);
    light.SetName(u"Spot 1");
    // Built first and assigned afterwards, so this goes through the assignment operator and not
    // the copy constructor.
    CKyLight copy;
    copy = light;
    EXPECT_EQ(copy.Beam(), 0.5f);
    EXPECT_EQ(copy.Diffuser(), 0.25f);
    EXPECT_EQ(copy.Channel(), 3);
    EXPECT_EQ(copy.Name(), u"Spot 1");
    EXPECT_EQ(copy.m_Flags, CKyLight::kLuminaire | CKyLight::kIncandescentWatts);
}
