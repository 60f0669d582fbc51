// Image files of a film: Radiance HDR and OpenEXR of the combined image, and the native
// ".ZemImage" that keeps the whole film. Every writer writes a temporary file beside the target
// and renames it into place, so a failed or cancelled write leaves the previous file intact.
// Call from any thread while no render writes the film (e.g. inside a pass-end notification).
#pragma once

#include "kycore/Denoiser.h"
#include "kycore/Film.h"
#include "kycore/Result.h"
#include "kycore/ToneMapper.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kycore {

// Linear combined image (sum of channels times multipliers) in Radiance RGBE, in the files' unit
// (kycore/HdrFiles.h: a value of 1 is 179 cd/m^2).
Result writeHdrFile(const Film& film, const ChannelMultipliers& multipliers, const std::filesystem::path& path);

// The layer names of an EXR file, one per lighting channel in use and the background's last:
// the given names (layerNames[i] for channel i, 8 = background; "Channel<n>" or "Background" when
// empty) with dots and blanks made "_", and a name that an earlier layer has already taken
// numbered ("Lamps", "Lamps_2"), so that every layer keeps its own channels.
std::vector<std::string> exrLayerNames(const std::vector<std::string>& layerNames, int lightingChannels);

// Half-float RGB (and A) of the combined image in the files' unit, with whiteLuminance 179, plus
// one layer "<name>.R/G/B" per lighting channel and "Background.R/G/B"; layerNames[i] names
// channel i (8 = background) when given.
// Beside them the denoiser's features: "Albedo.R/G/B", "Normal.X/Y/Z" (world space), "Depth.Z"
// (metres along the camera path) and "Variance.R/G/B" (of each pixel's mean of the sum of the
// channels, in the square of the files' unit; -1 where unknown). With a denoised image of the
// film, RGB is the denoised image and "Noisy.R/G/B" the combined film; the channel layers stay
// those of the film.
Result writeExrFile(const Film& film, const ChannelMultipliers& multipliers, const std::filesystem::path& path,
                    bool withAlpha, const std::vector<std::string>& layerNames = {},
                    const DenoisedFilm* denoised = nullptr);
// Linear denoised image in Radiance RGBE, in the files' unit as the film's.
Result writeHdrFile(const DenoisedFilm& denoised, const ChannelMultipliers& multipliers, const std::filesystem::path& path);

// What a native image keeps besides the film (whose features it keeps too, so that a reopened
// image denoises as the film it was written from; images of version 1 have none).
struct NativeImageInfo {
    ToneSettings tone;
    float adaptationLuminance = 0.0f;
    bool toneLocked = false;
    ChannelMultipliers multipliers{1, 1, 1, 1, 1, 1, 1, 1, 1};
    // The render's settings asked for a denoised final image (pictures assembled from parts
    // are then denoised).
    bool denoiseFinal = false;
};

enum NativeProgressAction : int { NativeProgressUpdate = 2, NativeProgressFinished = 3, NativeProgressFailed = 4 };
// Called with an action and the share complete 0..1; returning false cancels the write.
using NativeProgress = std::function<bool(int action, float complete)>;

constexpr uint32_t kNativeImageVersion = 2;

Result writeNativeFile(const Film& film, const NativeImageInfo& info, const std::filesystem::path& path,
                       const NativeProgress& progress = nullptr);
// Reads a native image; on any fault returns a failure and leaves film and info untouched.
Result readNativeFile(const std::filesystem::path& path, std::shared_ptr<Film>& film, NativeImageInfo& info);

}  // namespace kycore
