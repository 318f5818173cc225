#include "app/model/export/ExportEncoding.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrovane::ExportEncoding {

namespace {

double clampedQuality(double quality)
{
    if (std::isnan(quality) || quality < 0)
        return 0;
    return std::min(quality, 100.0);
}

double nonNegative(double value)
{
    return std::isnan(value) || value < 0 ? 0 : value;
}

std::int64_t rounded(double value)
{
    return saturatedInteger(std::round(value));
}

// A quality that is negative or not a number takes the bottom of the scale outright; any other is
// capped at 100 first. Both routes meet at quality 0.
bool hasUsableQuality(double quality)
{
    return !std::isnan(quality) && quality >= 0;
}

std::int64_t gifEstimatedBytes(double pixels, std::int64_t frameCount, double bytesPerPixelPerFrame)
{
    double frames = frameCount > 0 ? static_cast<double>(frameCount) : 1.0;
    return saturatedInteger(frames * (bytesPerPixelPerFrame * nonNegative(pixels)));
}

}

std::int64_t saturatedInteger(double value)
{
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (std::isnan(value))
        return 0;
    if (value >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

CompressionProperties MP4CompressionPlan::compressionProperties() const
{
    CompressionProperties properties {
        { expectedSourceFrameRateKey, rounded(expectedFrameRate) },
        { maxKeyFrameIntervalKey, maxKeyFrameInterval },
        { maxKeyFrameIntervalDurationKey, maxKeyFrameIntervalDuration },
        { allowFrameReorderingKey, allowFrameReordering },
    };
    if (encoderQuality)
        properties.emplace(qualityKey, *encoderQuality);
    else
        properties.emplace(averageBitRateKey, targetBitrate);
    if (sourceFrameCount)
        properties.emplace(sourceFrameCountKey, *sourceFrameCount);
    if (profileLevel)
        properties.emplace(profileLevelKey, *profileLevel);
    return properties;
}

std::int64_t mp4TargetBitrate(double pixels, double qualityPercent)
{
    // Written as the difference so that the factor is the double 4.8 − 1.2, not the literal 3.6.
    const double span = 4.8 - 1.2;
    double bitsPerPixel = clampedQuality(qualityPercent) / 100 * span + 1.2;
    return rounded(bitsPerPixel * nonNegative(pixels));
}

std::int64_t mp4CodecAdjustedBitrate(VideoCodec codec, double pixels, double qualityPercent)
{
    double factor = codec == VideoCodec::hevc ? 0.68 : 1.0;
    return rounded(static_cast<double>(mp4TargetBitrate(pixels, qualityPercent)) * factor);
}

double mp4ConstantQualityEncoderQuality(double qualityPercent)
{
    if (!hasUsableQuality(qualityPercent))
        return 0.25;
    return std::min(qualityPercent, 100.0) / 100 * 0.45 + 0.25;
}

std::int64_t mp4ConstantQualityEstimatedBitrate(double pixels, double qualityPercent)
{
    double exponent = hasUsableQuality(qualityPercent) ? (mp4ConstantQualityEncoderQuality(qualityPercent) - 0.5) / 0.1 : -2.5;
    std::int64_t estimate = rounded(std::pow(1.8, exponent) * 0.6 * nonNegative(pixels));
    return std::max<std::int64_t>(estimate, 1);
}

IntegerRange mp4ConstantQualityEstimatedBitrateBounds(double pixels, double qualityPercent)
{
    auto estimate = static_cast<double>(mp4ConstantQualityEstimatedBitrate(pixels, qualityPercent));
    std::int64_t lower = rounded(0.4 * estimate);
    if (lower < 2)
        lower = 1;
    std::int64_t upper = std::max(rounded(1.6 * estimate), lower);
    return { lower, upper };
}

double gifFrameRate(double qualityPercent)
{
    return hasUsableQuality(qualityPercent) ? std::min(qualityPercent, 100.0) / 100 * 9 + 6 : 6;
}

std::int64_t gifEstimatedFrameCount(double durationSeconds, double qualityPercent)
{
    if (!std::isfinite(durationSeconds))
        return 2401;
    double fps = gifFrameRate(qualityPercent);
    double interval = fps < 1 ? 1 : 1 / fps;
    std::int64_t frames = saturatedInteger(std::ceil(std::max(durationSeconds, 0.0) / interval));
    return std::max<std::int64_t>(frames, 1);
}

IntegerRange gifEstimatedByteRange(double pixels, double durationSeconds, double qualityPercent)
{
    double duration = std::isnan(durationSeconds) ? durationSeconds : std::max(durationSeconds, 0.1);
    std::int64_t frames = gifEstimatedFrameCount(duration, qualityPercent);
    std::int64_t low = gifEstimatedBytes(pixels, frames, 0.04);
    std::int64_t high = std::max(gifEstimatedBytes(pixels, frames, 0.75), low);
    return { low, high };
}

}
