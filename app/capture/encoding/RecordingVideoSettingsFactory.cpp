#include "app/capture/encoding/RecordingVideoSettingsFactory.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrovane {

namespace RecordingVideoSettingsFactory {

namespace {

constexpr double fullHDPixels = 1920.0 * 1080.0;
constexpr double alphaQuality = 0.78;

// The base rate for frames of full HD and larger, shrinking with the square root of the area below it.
std::int64_t scaledMinimumBitRate(std::int64_t base, double pixels)
{
    if (!(pixels > 0))
        return base;
    return static_cast<std::int64_t>(std::round(static_cast<double>(base) * std::min(1.0, std::sqrt(pixels / fullHDPixels))));
}

// The product in 64 bits; sizes that are not positive have no pixels, and a product beyond 64 bits
// (never a display's) saturates, which the cap absorbs.
std::int64_t pixelCount(std::int64_t width, std::int64_t height)
{
    if (width <= 0 || height <= 0)
        return 0;
    std::int64_t pixels = 0;
    if (__builtin_mul_overflow(width, height, &pixels))
        return std::numeric_limits<std::int64_t>::max();
    return pixels;
}

}

std::string recordingColorSpace()
{
    return bt709ColorSpaceName;
}

VideoColorTags recordingColorProperties()
{
    return bt709ColorTags();
}

std::int64_t recordingBitrate(std::int64_t width, std::int64_t height, bool preservesAlpha)
{
    const std::int64_t pixels = pixelCount(width, height);
    const std::int64_t base = preservesAlpha ? 7'500'000 : 5'000'000;
    const std::int64_t cap = preservesAlpha ? 34'000'000 : 28'000'000;
    // In floating point: the target of a saturated count is far above the cap, never converted back.
    const double target = std::round(static_cast<double>(pixels) * (preservesAlpha ? 5 : 4) * 2);
    const std::int64_t minimum = scaledMinimumBitRate(base, static_cast<double>(pixels));
    if (target >= static_cast<double>(cap))
        return cap;
    return std::max(minimum, static_cast<std::int64_t>(target));
}

CompressionProperties recordingCompressionProperties(VideoCodecType codec, std::int64_t bitrate)
{
    CompressionProperties properties;
    properties.averageBitRate = bitrate;
    if (codec == VideoCodecType::hevcWithAlpha)
        properties.alphaQuality = alphaQuality;
    return properties;
}

}

namespace RecordingAudioSettingsFactory {

AudioOutputSettings makeRealtimeAACSettings()
{
    return { AudioStreamDescription::mpeg4AAC, 48000, 2, 128'000 };
}

}

}
