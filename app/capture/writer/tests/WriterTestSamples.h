#pragma once

#include "platform/capture/CaptureSample.h"

#include <cstdint>
#include <memory>

namespace kestrovane::test {

// A picture of one colour (blue, green, red, alpha).
std::shared_ptr<BgraFrame> solidFrame(int width, int height, std::uint8_t blue, std::uint8_t green, std::uint8_t red, std::uint8_t alpha = 255);

// A screen sample stamped at `seconds` on the host clock, at nanosecond precision.
CaptureSample screenSample(std::shared_ptr<const BgraFrame>, double seconds);
MediaTime hostTime(double seconds);

// Silent 48 kHz stereo float audio starting at `seconds`, `frames` long; its duration follows from the
// frame count unless one is given.
AudioSampleBuffer silentAudio(double seconds, int frames = 480, std::optional<MediaTime> duration = std::nullopt);
AudioSampleBuffer silentAudioAt(MediaTime start, int frames = 480, std::optional<MediaTime> duration = std::nullopt);
// A 440 Hz tone at half of full scale, as `silentAudioAt` is silent; its phase follows from `start`,
// so buffers laid end to end make one continuous tone.
AudioSampleBuffer toneAudioAt(MediaTime start, int frames = 480);
CaptureSample audioSample(CaptureOutputType, AudioSampleBuffer);

}
