#include "app/capture/audio/MicrophoneLevelMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kestrovane {

namespace {

constexpr double amplitudeFloor = 0.000001;

enum class SampleType { float32, int16 };

std::optional<SampleType> sampleTypeOf(const AudioStreamDescription& description)
{
    bool isFloat = description.formatFlags & AudioStreamDescription::isFloat;
    bool isSigned = description.formatFlags & AudioStreamDescription::isSignedInteger;
    if (isFloat) {
        if (description.bitsPerChannel == 32)
            return SampleType::float32;
        if (description.bitsPerChannel == 16 && isSigned)
            return SampleType::int16;
        return std::nullopt;
    }
    if (isSigned && description.bitsPerChannel == 16)
        return SampleType::int16;
    return std::nullopt;
}

double decibels(double amplitude)
{
    return std::max(20 * std::log10(std::max(amplitudeFloor, amplitude)), MicrophoneSignalLevel::floorDB);
}

}

std::optional<MicrophoneSignalLevel> MicrophoneLevelMeter::measure(const AudioSampleBuffer& buffer)
{
    const AudioStreamDescription& description = buffer.description();
    if (description.formatID != AudioStreamDescription::linearPCM || (description.formatFlags & AudioStreamDescription::isBigEndian))
        return std::nullopt;
    std::uint32_t channels = description.channelsPerFrame;
    if (channels < 1 || channels > maximumChannels)
        return std::nullopt;
    auto sampleType = sampleTypeOf(description);
    if (!sampleType)
        return std::nullopt;
    std::int64_t frames = buffer.frameCount();
    if (frames < 1 || frames > maximumFrames)
        return std::nullopt;
    std::size_t sampleSize = *sampleType == SampleType::float32 ? 4 : 2;
    bool nonInterleaved = description.formatFlags & AudioStreamDescription::isNonInterleaved;
    if (description.bytesPerFrame != (nonInterleaved ? 1 : channels) * sampleSize)
        return std::nullopt;
    if (buffer.fillBufferList(m_buffers) != AudioSampleBuffer::BufferListStatus::success)
        return std::nullopt;

    double sumOfSquares = 0;
    double peak = 0;
    std::int64_t total = 0;
    for (std::size_t index = 0; index < m_buffers.count; ++index) {
        const AudioBufferView& view = m_buffers.buffers[index];
        std::int64_t count = static_cast<std::int64_t>(view.numberChannels) * frames;
        if (count < 1 || !view.data || view.dataByteSize < static_cast<std::size_t>(count) * sampleSize)
            return std::nullopt;
        for (std::int64_t sample = 0; sample < count; ++sample) {
            const std::uint8_t* at = view.data + sample * static_cast<std::int64_t>(sampleSize);
            double value = 0;
            if (*sampleType == SampleType::float32) {
                float read = 0;
                std::memcpy(&read, at, sizeof read);
                value = read;
            } else {
                std::int16_t read = 0;
                std::memcpy(&read, at, sizeof read);
                value = read / 32768.0;
            }
            if (!std::isfinite(value))
                return std::nullopt;
            sumOfSquares += value * value;
            peak = std::max(peak, std::fabs(value));
        }
        total += count;
    }
    if (total < 1)
        return std::nullopt;
    return MicrophoneSignalLevel { decibels(peak), decibels(std::sqrt(sumOfSquares / static_cast<double>(total))) };
}

}
