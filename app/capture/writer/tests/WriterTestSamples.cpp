#include "app/capture/writer/tests/WriterTestSamples.h"

#include <cmath>

namespace kestrovane::test {

std::shared_ptr<BgraFrame> solidFrame(int width, int height, std::uint8_t blue, std::uint8_t green, std::uint8_t red, std::uint8_t alpha)
{
    auto frame = std::make_shared<BgraFrame>();
    frame->width = width;
    frame->height = height;
    frame->bytesPerRow = static_cast<std::size_t>(width) * 4;
    frame->bytes.resize(frame->bytesPerRow * static_cast<std::size_t>(height));
    for (std::size_t index = 0; index < frame->bytes.size(); index += 4) {
        frame->bytes[index] = blue;
        frame->bytes[index + 1] = green;
        frame->bytes[index + 2] = red;
        frame->bytes[index + 3] = alpha;
    }
    return frame;
}

MediaTime hostTime(double seconds)
{
    return MediaTime::makeWithSeconds(seconds, 1'000'000'000);
}

CaptureSample screenSample(std::shared_ptr<const BgraFrame> frame, double seconds)
{
    CaptureSample sample;
    sample.outputType = CaptureOutputType::screen;
    sample.presentationTime = hostTime(seconds);
    sample.frame = std::move(frame);
    sample.frameStatus = static_cast<std::int64_t>(CaptureFrameStatus::complete);
    return sample;
}

AudioSampleBuffer silentAudioAt(MediaTime start, int frames, std::optional<MediaTime> duration)
{
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(frames) * 8);
    AudioSampleTiming timing { duration.value_or(MediaTime::make(frames, 48000)), start, MediaTime::invalid() };
    return AudioSampleBuffer(AudioStreamDescription::floatPCM(48000, 2, false), frames, { timing }, bytes);
}

AudioSampleBuffer toneAudioAt(MediaTime start, int frames)
{
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(frames) * 8);
    auto* samples = reinterpret_cast<float*>(bytes->data());
    const auto first = start.convertScale(48000).value;
    for (int frame = 0; frame < frames; ++frame) {
        const auto value = static_cast<float>(0.5 * std::sin(2 * M_PI * 440 * static_cast<double>(first + frame) / 48000));
        samples[2 * frame] = value;
        samples[2 * frame + 1] = value;
    }
    AudioSampleTiming timing { MediaTime::make(frames, 48000), start, MediaTime::invalid() };
    return AudioSampleBuffer(AudioStreamDescription::floatPCM(48000, 2, false), frames, { timing }, bytes);
}

AudioSampleBuffer silentAudio(double seconds, int frames, std::optional<MediaTime> duration)
{
    return silentAudioAt(MediaTime::makeWithSeconds(seconds, 48000), frames, duration);
}

CaptureSample audioSample(CaptureOutputType type, AudioSampleBuffer buffer)
{
    CaptureSample sample;
    sample.outputType = type;
    sample.presentationTime = buffer.presentationTimeStamp();
    sample.audio = std::move(buffer);
    return sample;
}

}
