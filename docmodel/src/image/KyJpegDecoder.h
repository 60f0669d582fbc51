// JPEG decoding straight through libjpeg-turbo: twice as fast as the general picture path for
// the large JPEG maps materials use. Internal to KyObjects; any thread.
#pragma once

#include "KyImageCodec.h"

namespace kyimg {

// Whether this build decodes JPEG itself (libjpeg found at build time).
bool haveJpegDecoder();
// Decodes baseline and progressive JPEG in grey or YCbCr. Result kLoaded with pixels, kBroken
// for damaged or truncated data or sizes beyond the limits, kUnsupported for colour spaces it
// leaves to the general path (CMYK, YCCK).
Decoded decodeJpeg(const std::uint8_t* data, std::size_t length);

} // namespace kyimg
