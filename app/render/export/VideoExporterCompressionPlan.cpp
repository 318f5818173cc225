#include "app/render/export/VideoExporter.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

constexpr double referenceQualityPercent = 70;
constexpr double minimumBudgetFactor = 0.4;
constexpr double maximumBudgetFactor = 1.35;
// An H.264 encoder is told how many frames come, for at least a tenth of a second.
constexpr double minimumFrameCountDuration = 0.1;

std::int64_t rounded(double value)
{
    return ExportEncoding::saturatedInteger(std::round(value));
}

// The bit-rate range that the source's own data rate allows at the render size: the codec-adjusted
// target at one end and the source's rate, scaled by the pixel ratio and by how much richer or poorer
// the requested quality is than the reference, at the other.
ExportEncoding::IntegerRange bitrateBounds(std::int64_t target, std::int64_t codecAdjusted, double renderPixels, double sourcePixels,
    std::optional<double> estimatedDataRate)
{
    const ExportEncoding::IntegerRange collapsed { codecAdjusted, codecAdjusted };
    if (!(sourcePixels > 0) || !estimatedDataRate || !(*estimatedDataRate > 0))
        return collapsed;
    const std::int64_t reference = ExportEncoding::mp4TargetBitrate(sourcePixels, referenceQualityPercent);
    if (reference <= 0)
        return collapsed;
    const double ratio = static_cast<double>(target) / static_cast<double>(reference);
    // Written so that a ratio that is not a number takes the upper end.
    const double factor = !(ratio < maximumBudgetFactor) ? maximumBudgetFactor : std::max(ratio, minimumBudgetFactor);
    const std::int64_t budget = rounded(renderPixels / sourcePixels * *estimatedDataRate * factor);
    return { std::min(codecAdjusted, budget), std::max(codecAdjusted, budget) };
}

std::optional<std::int64_t> sourceFrameCount(ExportEncoding::VideoCodec codec, double totalDuration, double frameRate)
{
    if (codec != ExportEncoding::VideoCodec::h264)
        return std::nullopt;
    const double duration = totalDuration > minimumFrameCountDuration ? totalDuration : minimumFrameCountDuration;
    return std::max<std::int64_t>(1, ExportEncoding::saturatedInteger(std::ceil(duration * frameRate)));
}

std::optional<std::string> profileLevel(ExportEncoding::VideoCodec codec)
{
    switch (codec) {
    case ExportEncoding::VideoCodec::hevc:
        return "kVTProfileLevel_HEVC_Main10_AutoLevel";
    case ExportEncoding::VideoCodec::h264:
        return "AVVideoProfileLevelH264HighAutoLevel";
    case ExportEncoding::VideoCodec::other:
        break;
    }
    return std::nullopt;
}

}

ExportEncoding::MP4CompressionPlan VideoExporter::compressionPlan(const ExportEncodeAttempt& attempt, Size renderSize, Size rawSourceSize,
    double qualityPercent, std::optional<double> estimatedDataRate, double totalDuration)
{
    const double renderPixels = renderSize.width * renderSize.height;
    const double sourcePixels = rawSourceSize.width * rawSourceSize.height;
    const std::int64_t target = ExportEncoding::mp4TargetBitrate(renderPixels, qualityPercent);
    const std::int64_t codecAdjusted = ExportEncoding::mp4CodecAdjustedBitrate(attempt.codec, renderPixels, qualityPercent);

    ExportEncoding::MP4CompressionPlan plan;
    plan.bitrateBounds = bitrateBounds(target, codecAdjusted, renderPixels, sourcePixels, estimatedDataRate);
    plan.targetBitrate = codecAdjusted;
    if (attempt.rateControl == ExportEncoding::MP4RateControl::constantQuality)
        plan.encoderQuality = ExportEncoding::mp4ConstantQualityEncoderQuality(qualityPercent);
    plan.expectedFrameRate = 60.0;
    plan.sourceFrameCount = sourceFrameCount(attempt.codec, totalDuration, plan.expectedFrameRate);
    plan.maxKeyFrameInterval = 120;
    plan.maxKeyFrameIntervalDuration = 2.0;
    plan.allowFrameReordering = attempt.codec != ExportEncoding::VideoCodec::h264;
    plan.profileLevel = profileLevel(attempt.codec);
    return plan;
}

}
