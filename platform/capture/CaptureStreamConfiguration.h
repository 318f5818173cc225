#pragma once

#include "platform/geometry/Rect.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrovane {

// How a capture stream delivers what its filter selects. Pictures are 32-bit BGRA and never scaled: the
// content is copied 1:1 into an output of `width` × `height` pixels.
struct CaptureStreamConfiguration {
    enum class BackgroundColor { black, clear };

    double minimumFrameInterval = 1.0 / 60;
    int queueDepth = 3;
    bool showsCursor = false;
    bool ignoreShadowsSingleWindow = true;
    bool shouldBeOpaque = true;
    bool capturesAudio = false;
    bool captureMicrophone = false;
    // The sound server's source name; none for its default source.
    std::optional<std::string> microphoneCaptureDeviceID;
    int sampleRate = 48000;
    int channelCount = 2;
    // The part of the display or window captured, in its own points from its top-left corner.
    std::optional<Rect> sourceRect;
    std::int64_t width = 0;
    std::int64_t height = 0;
    Rect destinationRect;
    BackgroundColor backgroundColor = BackgroundColor::black;

    bool operator==(const CaptureStreamConfiguration&) const = default;
};

}
