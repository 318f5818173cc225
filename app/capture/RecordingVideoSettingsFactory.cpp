#include "app/capture/RecordingVideoSettingsFactory.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace RecordingVideoSettingsFactory {

namespace {

constexpr double fullHDPixels = 1920.0 * 1080.0;
constexpr double alphaQuality = 0.78;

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
    double pixels = static_cast<double>(width) * static_cast<double>(height);
    double baseMinimum = preservesAlpha ? 7'500'000 : 5'000'000;
    double maximum = preservesAlpha ? 34'000'000 : 28'000'000;
    double raw = std::round(pixels * (preservesAlpha ? 5 : 4) * 2);
    double minimum = pixels <= 0 ? baseMinimum : std::round(baseMinimum * std::min(1.0, std::sqrt(pixels / fullHDPixels)));
    return static_cast<std::int64_t>(std::min(std::max(raw, minimum), maximum));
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
