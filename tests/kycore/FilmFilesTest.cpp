// Image files of a film: values survive HDR and EXR (read back through OpenImageIO), a native
// image reopens to the same film, and failed or cancelled writes leave the previous file.
#include "RenderFixtures.h"

#include "kycore/FilmFiles.h"
#include "kycore/HdrFiles.h"
#include "kycore/SceneEnvironment.h"

#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace kytest;
namespace fs = std::filesystem;

namespace {

// TMPDIR wins over /tmp when it is set. The folder is neither created nor emptied here, and tests
// write under fixed names in it, so a new test needs a file name of its own.
fs::path tempDir()
{
    const char* t = std::getenv("TMPDIR");
    return fs::path(t ? t : "/tmp");
}

// Renders a 20 x 12 film with two lighting channels. The environment's red, green and blue differ
// (3, 2, 1), so a writer that swapped components would be caught.
std::shared_ptr<Film> renderedFilm()
{
    auto scene = sphereScene(0.5f, std::make_shared<ConstantEnvironment>(Rgb(3.0f, 2.0f, 1.0f), 1));
    EXPECT_TRUE(scene->commit().ok);
    RenderSettings s;
    s.maxThreads = 2;
    return render(scene, lookAt({0, -4, 0}, {0, 0, 0}, 0.6f), 20, 12, s, 2, nullptr, nullptr, 2).film;
}

// Returns the pixels interleaved, top row first, with spec.nchannels floats each. If the file does
// not open, the test is marked failed, spec stays untouched and the result is empty, so callers
// check spec before they index.
std::vector<float> readBack(const fs::path& p, OIIO::ImageSpec& spec)
{
    auto in = OIIO::ImageInput::open(p.string());
    EXPECT_TRUE(in != nullptr) << OIIO::geterror();
    if (!in)
        return {};
    spec = in->spec();
    std::vector<float> px(size_t(spec.width) * size_t(spec.height) * size_t(spec.nchannels));
    // OpenImageIO converts whatever type the file stores to float here, while spec keeps the
    // stored type.
    EXPECT_TRUE(in->read_image(0, 0, 0, spec.nchannels, OIIO::TypeDesc::FLOAT, px.data()));
    return px;
}

TEST(FilmFiles, HdrRoundTripsTheLinearImageWithTopRowFirst) {
    const auto film = renderedFilm();
    ChannelMultipliers mult = unitMultipliers();
    // A multiplier other than 1 makes the test cover scaling too: the file must hold combined(x,
    // y, mult), not the raw sum of the channels.
    mult[1] = 0.5f;
    const fs::path p = tempDir() / "image.hdr";
    ASSERT_TRUE(writeHdrFile(*film, mult, p).ok);
    OIIO::ImageSpec spec;
    const auto px = readBack(p, spec);
    ASSERT_EQ(spec.width, 20);
    ASSERT_EQ(spec.height, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            // A stored 1 is 179 cd/m^2.
            const Rgb c = film->combined(x, y, mult) / kFileWhiteLuminance;
            // Film rows count from the bottom, file rows from the top. Film row 0 is therefore
            // file row 11, whose first float is at 11 * 20 * 3 = 660.
            const float* f = &px[(size_t(11 - y) * 20 + size_t(x)) * 3];
            // RGBE shares one exponent: each component is rounded to 1/256 of the largest.
            const float tol = c.maxComponent() / 256.0f + 1e-7f;
            // The 1e-7 in the tolerance leaves room for rounding where a pixel is black and the
            // relative part is zero.
            EXPECT_NEAR(f[0], c.r, tol);
            EXPECT_NEAR(f[2], c.b, tol);
        }
}

// The denoised image in Radiance RGBE: the same unit and row order as the film's own file.
TEST(FilmFiles, DenoisedHdrIsInTheFilesUnitWithTopRowFirst) {
    const auto film = renderedFilm();
    ChannelMultipliers mult = unitMultipliers();
    mult[1] = 0.5f;
    DenoisedFilm denoised;
    ASSERT_TRUE(denoiseFilm(*film, denoised).ok);
    const fs::path p = tempDir() / "denoised.hdr";
    ASSERT_TRUE(writeHdrFile(denoised, mult, p).ok);
    OIIO::ImageSpec spec;
    const auto px = readBack(p, spec);
    ASSERT_EQ(spec.width, 20);
    ASSERT_EQ(spec.height, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            // The denoised image is in the film's unit, cd/m^2, so it takes the same division by
            // the file's white as the film does.
            const Rgb c = denoised.combined(x, y, mult) / kFileWhiteLuminance;
            const float* f = &px[(size_t(11 - y) * 20 + size_t(x)) * 3];
            const float tol = c.maxComponent() / 256.0f + 1e-7f;
            // RGBE has no sign, and a denoised value may fall below zero, so the file is expected
            // to hold zero there.
            EXPECT_NEAR(f[0], std::max(0.0f, c.r), tol) << x << "," << y;
            EXPECT_NEAR(f[1], std::max(0.0f, c.g), tol) << x << "," << y;
        }
    // A denoised image with nothing in it is refused.
    EXPECT_FALSE(writeHdrFile(DenoisedFilm(), mult, tempDir() / "empty.hdr").ok);
}

TEST(FilmFiles, ExrHoldsTheImageAlphaAndOneLayerPerChannel) {
    const auto film = renderedFilm();
    const ChannelMultipliers mult = unitMultipliers();
    const fs::path p = tempDir() / "image.exr";
    ASSERT_TRUE(writeExrFile(*film, mult, p, true, {"Sun", "Sky"}).ok);
    OIIO::ImageSpec spec;
    const auto px = readBack(p, spec);
    // With alpha: 4 for RGBA, 9 for the layers Sun, Sky and Background in RGB, and 10 for albedo
    // (3), normal (3), depth (1) and variance (3), 23 in all.
    ASSERT_EQ(spec.nchannels, 4 + 3 * 3 + 10);  // and the features
    // Looks a channel up by name, so the test does not depend on the order in which the file lists
    // them. A missing name marks the test failed, and index 0 keeps the later reads in range.
    auto channel = [&](const std::string& name) {
        for (int i = 0; i < spec.nchannels; ++i)
            if (spec.channelnames[size_t(i)] == name)
                return i;
        ADD_FAILURE() << "no channel " << name;
        return 0;
    };
    // Sun and Sky are the names passed for the two lighting channels; Background is a name the
    // writer supplies itself.
    const int g = channel("G"), a = channel("A"), skyG = channel("Sky.G"), bgG = channel("Background.G"), sunG = channel("Sun.G");
    // One corner pixel that sees only the sky and one in the middle of the sphere, so alpha is
    // compared both off and on the object.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{10, 6}}) {
        const float* f = &px[(size_t(11 - y) * 20 + size_t(x)) * size_t(spec.nchannels)];
        const Rgb c = film->combined(x, y, mult) / kFileWhiteLuminance;
        EXPECT_NEAR(f[g], c.g, 2e-3f * c.g + 1e-6f);
        EXPECT_NEAR(f[a], film->alpha(x, y), 1e-3f);
        // With unit multipliers the layers must add up to the image. Three separately rounded half
        // floats are summed here, hence twice the relative tolerance of the single channel above.
        EXPECT_NEAR(f[skyG] + f[bgG] + f[sunG], f[g], 4e-3f * c.g + 1e-6f);
    }
    // Write without alpha: no A channel.
    ASSERT_TRUE(writeExrFile(*film, mult, p, false).ok);
    // Written to the same path, so this also shows that the second write replaced the first: 22
    // channels instead of 23.
    OIIO::ImageSpec spec2;
    readBack(p, spec2);
    EXPECT_EQ(spec2.nchannels, 3 + 3 * 3 + 10);
}

// The denoiser's features beside the lighting; with a denoised image, RGB is that image and the
// film's sum is kept as "Noisy".
TEST(FilmFiles, ExrKeepsTheFeaturesAndTheNoisyImageBesideTheDenoised) {
    const auto film = renderedFilm();
    const ChannelMultipliers mult = unitMultipliers();
    DenoisedFilm denoised;
    ASSERT_TRUE(denoiseFilm(*film, denoised).ok);
    const fs::path p = tempDir() / "denoised.exr";
    // The empty list gives the lighting channels no names; the denoised image is passed beside the
    // film, not instead of it, because the file needs both.
    ASSERT_TRUE(writeExrFile(*film, mult, p, false, {}, &denoised).ok);
    OIIO::ImageSpec spec;
    const auto px = readBack(p, spec);
    auto channel = [&](const std::string& name) {
        for (int i = 0; i < spec.nchannels; ++i)
            if (spec.channelnames[size_t(i)] == name)
                return i;
        ADD_FAILURE() << "no channel " << name;
        return 0;
    };
    const int g = channel("G"), noisyG = channel("Noisy.G"), albedoR = channel("Albedo.R"), normalY = channel("Normal.Y"),
              depth = channel("Depth.Z"), varianceG = channel("Variance.G");
    // The sphere's centre (albedo 0.5, facing the camera 3 m away) and a corner (the sky).
    for (const auto& [x, y] : {std::pair{10, 6}, std::pair{0, 0}}) {
        const float* f = &px[(size_t(11 - y) * 20 + size_t(x)) * size_t(spec.nchannels)];
        const PixelFeatureMeans m = film->features(x, y);
        // The main RGB comes from the denoised image and Noisy from the film. Both are divided by
        // the file's white before they are compared.
        const float denoisedG = denoised.combined(x, y, mult).g / kFileWhiteLuminance;
        const float noisyInFile = film->combined(x, y, mult).g / kFileWhiteLuminance;
        EXPECT_NEAR(f[g], denoisedG, 2e-3f * denoisedG + 1e-6f);
        EXPECT_NEAR(f[noisyG], noisyInFile, 2e-3f * noisyInFile + 1e-6f);
        EXPECT_NEAR(f[albedoR], m.albedo.r, 1e-3f);
        EXPECT_NEAR(f[normalY], m.normal.y, 1e-3f);
        EXPECT_NEAR(f[depth], m.depth, 1e-2f);
        // Variance goes with the square of the unit, so it is divided by 179 * 179 = 32041: a
        // variance of 32041 in the film is stored as 1. A negative variance is not scaled and must
        // reach the file as it is.
        const float v = pixelVariance(m).g;
        const float varianceInFile = v < 0.0f ? v : v / (kFileWhiteLuminance * kFileWhiteLuminance);
        // Half floats step by 2^-24 below their smallest normal value.
        EXPECT_NEAR(f[varianceG], varianceInFile, 1e-3f * std::abs(varianceInFile) + 6e-8f);
    }
    // Absolute values, so that an error shared by the film and the file would still show. Film row
    // 6 is file row 5, making this pixel 5 * 20 + 10 = 110.
    const float* centre = &px[(size_t(11 - 6) * 20 + 10) * size_t(spec.nchannels)];
    EXPECT_NEAR(centre[albedoR], 0.5f, 0.01f);
    // The camera stands at y = -4 and looks towards +y, so the surface facing it has a normal
    // along -y.
    EXPECT_NEAR(centre[normalY], -1.0f, 0.05f);
    EXPECT_NEAR(centre[depth], 3.0f, 0.05f);
    // A denoised image of another size is refused, the previous file kept.
    Film other(4, 4, 1);
    // The film is 4 x 4 while the denoised image is 20 x 12; they cannot be combined pixel by
    // pixel.
    EXPECT_FALSE(writeExrFile(other, mult, p, false, {}, &denoised).ok);
    OIIO::ImageSpec again;
    readBack(p, again);
    // The earlier file must still open and have its full set of channels, which a write begun and
    // then abandoned in place would have destroyed.
    EXPECT_EQ(again.nchannels, spec.nchannels);
}

TEST(FilmFiles, ExrIsHalfFloatUnlessValuesExceedItsRange) {
    // An ordinary scene fits half floats; a sun-bright background (beyond 65504 x 179 cd/m^2)
    // does not and must not turn into infinities.
    for (const auto& [radiance, format] : {std::pair{3.0e4f, OIIO::TypeDesc::HALF}, std::pair{2.0e7f, OIIO::TypeDesc::FLOAT}}) {
        // In the file's unit, 3e4 becomes about 168 and fits a half float. 2e7 becomes about
        // 111732, above the half maximum of 65504, so the writer has to choose full floats.
        auto scene = sphereScene(0.5f, std::make_shared<ConstantEnvironment>(Rgb(radiance), 1));
        ASSERT_TRUE(scene->commit().ok);
        RenderSettings s;
        s.maxThreads = 2;
        const auto film = render(scene, lookAt({0, -4, 0}, {0, 0, 0}, 0.6f), 20, 12, s, 1, nullptr, nullptr, 1).film;
        const fs::path p = tempDir() / "bright.exr";
        ASSERT_TRUE(writeExrFile(*film, unitMultipliers(), p, false).ok);
        OIIO::ImageSpec spec;
        const auto px = readBack(p, spec);
        // The pixels were read as floats, but spec.format still tells the type stored in the file.
        EXPECT_EQ(spec.format, format) << radiance;
        const Rgb corner = film->combined(0, 0, unitMultipliers()) / kFileWhiteLuminance;
        EXPECT_TRUE(std::isfinite(px[0])) << radiance;
        // Pixel 11 * 20 = 220 is the first of the bottom row, film pixel (0, 0), which shows the
        // bare background.
        EXPECT_NEAR(px[(size_t(11) * 20) * size_t(spec.nchannels)], corner.r, 2e-3f * corner.r) << radiance;
    }
}

TEST(FilmFiles, NativeImageReopensToTheSameFilm) {
    const auto film = renderedFilm();
    NativeImageInfo info;
    info.tone = {0.25f, -0.5f, 0.8f};
    info.adaptationLuminance = 42.0f;
    info.toneLocked = true;
    info.multipliers[1] = 3.0f;
    const fs::path p = tempDir() / "image.ZemImage";
    std::vector<int> actions;
    // The callback returns true to let the write go on; the actions are kept so that the last one
    // can be checked.
    ASSERT_TRUE(writeNativeFile(*film, info, p, [&](int action, float) { actions.push_back(action); return true; }).ok);
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(actions.back(), NativeProgressFinished);
    std::shared_ptr<Film> back;
    NativeImageInfo infoBack;
    ASSERT_TRUE(readNativeFile(p, back, infoBack).ok);
    // Compared exactly, not within a tolerance: the native format must keep the film's floats
    // without loss, unlike HDR and half float EXR.
    EXPECT_EQ(back->data(), film->data());
    EXPECT_EQ(back->counts(), film->counts());
    EXPECT_EQ(back->passes(), film->passes());
    EXPECT_EQ(back->lightingChannels(), 2);
    EXPECT_FLOAT_EQ(infoBack.tone.burn, -0.5f);
    EXPECT_FLOAT_EQ(infoBack.adaptationLuminance, 42.0f);
    EXPECT_TRUE(infoBack.toneLocked);
    EXPECT_FLOAT_EQ(infoBack.multipliers[1], 3.0f);
}

TEST(FilmFiles, NativeImageKeepsTheFeaturesSoTheReopenedImageDenoisesAsTheFilm) {
    const auto film = renderedFilm();
    const fs::path p = tempDir() / "features.ZemImage";
    // The features must be stored whether or not the final denoising flag is set. The file of the
    // last round, with the flag on, is the one read again below.
    for (const bool denoiseFinal : {false, true}) {
        NativeImageInfo info;
        info.denoiseFinal = denoiseFinal;
        ASSERT_TRUE(writeNativeFile(*film, info, p).ok);
        std::shared_ptr<Film> back;
        NativeImageInfo infoBack;
        ASSERT_TRUE(readNativeFile(p, back, infoBack).ok);
        EXPECT_EQ(infoBack.denoiseFinal, denoiseFinal);
        EXPECT_EQ(back->featureData(), film->featureData());
    }
    std::shared_ptr<Film> back;
    NativeImageInfo info;
    ASSERT_TRUE(readNativeFile(p, back, info).ok);
    DenoisedFilm live, reopened;
    ASSERT_TRUE(denoiseFilm(*film, live).ok);
    ASSERT_TRUE(denoiseFilm(*back, reopened).ok);
    const ChannelMultipliers mult = unitMultipliers();
    int differ = 0;
    for (int y = 0; y < film->height(); ++y)
        for (int x = 0; x < film->width(); ++x) {
            const Rgb a = live.combined(x, y, mult), b = reopened.combined(x, y, mult);
            // Counts a pixel once if any component differs. Equality is exact because the denoiser
            // gets the same numbers from both films and must give the same result.
            differ += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    EXPECT_EQ(differ, 0);
    // Features that claim more samples than the pixel has are refused.
    std::vector<float>& features = film->featureData();
    // The last feature float of pixel (0, 0) holds the number of samples behind its features. It
    // is raised to one more than the pixel's own sample count, and put back after the write so the
    // film is whole again.
    const float kept = features[Film::kFeatureFloats - 1];
    features[Film::kFeatureFloats - 1] = float(film->sampleCount(0, 0) + 1);
    // The writer accepts the film as it is, so the file is well formed and only the reader's
    // comparison of the two counts can refuse it.
    ASSERT_TRUE(writeNativeFile(*film, NativeImageInfo{}, p).ok);
    features[Film::kFeatureFloats - 1] = kept;
    std::shared_ptr<Film> refused;
    EXPECT_FALSE(readNativeFile(p, refused, info).ok);
    EXPECT_EQ(refused, nullptr);
}

TEST(FilmFiles, NativeImagesOfTheFirstVersionStillReadWithoutFeatures) {
    // The path climbs from the test data folder to the fuzzing corpus, so moving that sample
    // breaks this test as well.
    const fs::path p = fs::path(ZEM_TEST_DATA_DIR) / ".." / "tests" / "fuzz" / "corpus" / "native_image" / "two.ZemImage";
    std::ifstream in(p, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing file yields an empty string and stops here, before byte 8, the version, is read.
    ASSERT_GT(bytes.size(), 12u);
    ASSERT_EQ(bytes[8], 1) << "the sample is not of version 1";
    std::shared_ptr<Film> film;
    NativeImageInfo info;
    ASSERT_TRUE(readNativeFile(p, film, info).ok);
    EXPECT_EQ(film->width(), 2);
    EXPECT_EQ(film->height(), 1);
    EXPECT_FALSE(info.denoiseFinal);
    // Without stored features the reopened film still has its feature array, filled with zeros.
    for (float v : film->featureData())
        EXPECT_EQ(v, 0.0f);
}

TEST(FilmFiles, CancelledNativeWriteLeavesThePreviousFile) {
    const auto film = renderedFilm();
    const fs::path p = tempDir() / "keep.ZemImage";
    { std::ofstream(p) << "previous"; }
    std::vector<int> actions;
    // Returning false at the first report asks the writer to stop.
    const Result r = writeNativeFile(*film, NativeImageInfo{}, p, [&](int action, float) {
        actions.push_back(action);
        return false;
    });
    EXPECT_FALSE(r.ok);
    // A cancelled write ends with the same action as a failed one, so a progress display always
    // gets a closing report.
    EXPECT_EQ(actions.back(), NativeProgressFailed);
    std::ifstream in(p);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "previous");
    // Nothing is left beside it.
    int files = 0;
    // Matches the name anywhere in an entry, so a temporary file that adds a prefix or suffix to
    // it is counted too. The one expected match is the kept file itself.
    for (const auto& e : fs::directory_iterator(tempDir()))
        files += e.path().filename().string().find("keep.ZemImage") != std::string::npos;
    EXPECT_EQ(files, 1);
}

TEST(FilmFiles, DamagedNativeImagesAreRefused) {
    const auto film = renderedFilm();
    const fs::path p = tempDir() / "bad.ZemImage";
    ASSERT_TRUE(writeNativeFile(*film, NativeImageInfo{}, p).ok);
    // The damages below use this size for their offsets; it holds for each round because the same
    // film and info are written again.
    const auto size = fs::file_size(p);
    struct Damage { const char* what; std::function<void()> apply; };
    const Damage damages[] = {
        {"flipped byte", [&] { std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary); f.seekp(std::streamoff(size / 2)); f.put('\x5a'); }},
        {"truncated", [&] { fs::resize_file(p, size - 9); }},
        {"not an image", [&] { std::ofstream(p, std::ios::trunc) << "hello"; }},
    };
    for (const Damage& d : damages) {
        // Every round starts from an intact file, so one kind of damage does not hide another.
        ASSERT_TRUE(writeNativeFile(*film, NativeImageInfo{}, p).ok);
        d.apply();
        // Both outputs start with recognisable contents, the film pointer and 7, because a refused
        // read must leave them exactly as the caller had them.
        std::shared_ptr<Film> back = film;
        NativeImageInfo info;
        info.adaptationLuminance = 7.0f;
        const Result r = readNativeFile(p, back, info);
        EXPECT_FALSE(r.ok) << d.what;
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(back, film) << d.what;
        EXPECT_FLOAT_EQ(info.adaptationLuminance, 7.0f);
    }
}

TEST(FilmFiles, WriteIntoAMissingFolderFailsCleanly) {
    const auto film = renderedFilm();
    const fs::path p = tempDir() / "no-such-folder" / "x.hdr";
    // The writers do not create folders; they must return a failed result instead of throwing.
    EXPECT_FALSE(writeHdrFile(*film, unitMultipliers(), p).ok);
    EXPECT_FALSE(writeNativeFile(*film, NativeImageInfo{}, p.parent_path() / "x.ZemImage").ok);
}

}  // namespace

// A render written as HDR or EXR and read back as the visible background, filling the same view,
// renders at the luminances it was written with.
TEST(FilmFiles, HdrAndExrReadBackAsABackgroundAtTheirLuminances) {
    auto scene = sphereScene(0.5f, std::make_shared<ConstantEnvironment>(Rgb(9000.0f, 6000.0f, 3000.0f), 1));
    ASSERT_TRUE(scene->commit().ok);
    RenderSettings s;
    s.maxThreads = 2;
    const Camera camera = lookAt({0, -4, 0}, {0, 0, 0}, 0.6f);
    const auto film = render(scene, camera, 40, 24, s, 4).film;
    // The mean luminance of the original render is the reference for both file formats.
    const double written = mean(luminances(*film));
    for (const char* name : {"round.hdr", "round.exr"}) {
        const fs::path p = tempDir() / name;
        ASSERT_TRUE((std::string(name).ends_with(".hdr") ? writeHdrFile(*film, unitMultipliers(), p)
                                                         : writeExrFile(*film, unitMultipliers(), p, false)).ok);
        auto map = std::make_shared<EnvironmentMap>();
        std::string error;
        ASSERT_TRUE(map->load(p, error)) << error;
        // Texels are relative to this white, so a wrong value here would scale the whole
        // background.
        EXPECT_FLOAT_EQ(map->whiteLuminance(), kFileWhiteLuminance) << name;
        auto backdrop = std::make_shared<Backdrop>();
        backdrop->picture.map = map;
        backdrop->picture.projection = Backdrop::Projection::Planar;
        // Half of the camera's 0.6 field of view: tan(0.3) is about 0.309 across and 0.309 * 24 /
        // 40, about 0.186, up. The picture then covers the view exactly, with one texel for each
        // of the 40 x 24 pixels.
        backdrop->view.tanHalfWidth = std::tan(0.3f);
        backdrop->view.tanHalfHeight = std::tan(0.3f) * 24.0f / 40.0f;
        SceneEnvironment::Setup setup;
        // With sky and sun off and no objects in the scene, the picture is the only source of
        // light in the second render.
        setup.skyOn = setup.sunOn = false;
        setup.visible = {false, backdrop};
        auto empty = std::make_shared<Scene>();
        empty->setEnvironment(std::make_shared<SceneEnvironment>(setup));
        ASSERT_TRUE(empty->commit().ok);
        const auto seen = render(empty, camera, 40, 24, s, 4).film;
        EXPECT_NEAR(mean(luminances(*seen)), written, 0.01 * written) << name;
        // The mean alone would not notice a shifted picture; the centre, where the sphere is,
        // would.
        EXPECT_NEAR(centreLuminance(*seen, 4), centreLuminance(*film, 4), 0.01 * centreLuminance(*film, 4)) << name;
    }
}

// The headers say what a stored 1 is, and a header another tool wrote is honoured.
TEST(FilmFiles, HeadersStateTheUnitAndReadersHonourThem) {
    const auto film = renderedFilm();
    const fs::path exr = tempDir() / "unit.exr";
    ASSERT_TRUE(writeExrFile(*film, unitMultipliers(), exr, false).ok);
    auto in = OIIO::ImageInput::open(exr.string());
    ASSERT_TRUE(in);
    // The default of 0 makes a missing attribute fail the comparison.
    EXPECT_FLOAT_EQ(in->spec().get_float_attribute("whiteLuminance", 0.0f), kFileWhiteLuminance);
    in.reset();

    const fs::path hdr = tempDir() / "unit.hdr";
    ASSERT_TRUE(writeHdrFile(*film, unitMultipliers(), hdr).ok);
    std::ifstream text(hdr, std::ios::binary);
    std::string header((std::istreambuf_iterator<char>(text)), {});
    // A Radiance header ends at the first blank line. Cutting there keeps the searches below out
    // of the binary pixels.
    header.resize(header.find("\n\n"));
    EXPECT_NE(header.find("EXPOSURE= 1"), std::string::npos) << header;
    // The x, y chromaticities of red, green, blue and white: the Rec. 709 primaries with a D65
    // white.
    EXPECT_NE(header.find("PRIMARIES= 0.640 0.330 0.300 0.600 0.150 0.060 0.3127 0.3290"), std::string::npos) << header;
    EXPECT_FLOAT_EQ(radianceExposure(hdr), 1.0f);

    // A file exposed by 2 (values doubled), and an EXR whose 1 is 1 cd/m^2.
    std::vector<float> two = {2.0f, 2.0f, 2.0f};
    const fs::path exposed = tempDir() / "exposed.hdr";
    ASSERT_TRUE(writeRadianceFile(exposed, 1, 1, two).ok);
    {
        std::ifstream f(exposed, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(f)), {});
        const size_t at = bytes.find("EXPOSURE= 1.000000e+00");
        ASSERT_NE(at, std::string::npos);
        // Both strings have 22 characters, so only the exposure changes and the pixel bytes stay
        // where they were.
        bytes.replace(at, 22, "EXPOSURE= 2.000000e+00");
        std::ofstream(exposed, std::ios::binary | std::ios::trunc) << bytes;
    }
    EnvironmentMap map;
    std::string error;
    ASSERT_TRUE(map.load(exposed, error)) << error;
    // EXPOSURE is a factor already applied to the pixels, so readers divide by it: 2 / 2 = 1,
    // which is 179 cd/m^2. The 0.5 % tolerance covers the RGBE rounding of up to 1/256.
    EXPECT_NEAR(map.texel(0, 0).g * map.whiteLuminance(), kFileWhiteLuminance, 0.005f * kFileWhiteLuminance);

    const fs::path nits = tempDir() / "nits.exr";
    OIIO::ImageSpec spec(1, 1, 3, OIIO::TypeDesc::FLOAT);
    spec.attribute("whiteLuminance", 1.0f);
    auto out = OIIO::ImageOutput::create("openexr");
    ASSERT_TRUE(out && out->open(nits.string(), spec));
    const float v[3] = {500.0f, 500.0f, 500.0f};
    ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, v));
    // The file must be closed before it is loaded, so that all of it is on disk.
    out->close();
    ASSERT_TRUE(map.load(nits, error)) << error;
    // The same map object is loaded again, so its earlier white must be replaced. 500 * 1 gives
    // 500 cd/m^2; keeping 179 would give 89500.
    EXPECT_FLOAT_EQ(map.texel(0, 0).g * map.whiteLuminance(), 500.0f);
}
