#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace kestrovane {

// Bit-rate targets and size estimates of exports. Every operation is a pure function; pixel counts are
// of one output frame, bit rates in bits per second and qualities in percent (meaningful from 0 to 100).
// Results that would not fit a signed 64-bit integer saturate, and non-finite inputs count as the
// documented fallbacks, so no input reaches undefined behaviour.
namespace ExportEncoding {

enum class MP4RateControl { averageBitrate, constantQuality };

// The video codec an MP4 attempt encodes with.
enum class VideoCodec { h264, hevc, other };

// A closed range of integers, lower ≤ upper.
struct IntegerRange {
    std::int64_t lower = 0;
    std::int64_t upper = 0;

    bool operator==(const IntegerRange&) const = default;
};

// The encoder settings under their logical names; the MP4 writer maps them onto its encoder options.
using CompressionPropertyValue = std::variant<std::int64_t, double, bool, std::string>;
using CompressionProperties = std::map<std::string, CompressionPropertyValue, std::less<>>;

inline constexpr const char* expectedSourceFrameRateKey = "AVVideoExpectedSourceFrameRateKey";
inline constexpr const char* maxKeyFrameIntervalKey = "AVVideoMaxKeyFrameIntervalKey";
inline constexpr const char* maxKeyFrameIntervalDurationKey = "AVVideoMaxKeyFrameIntervalDurationKey";
inline constexpr const char* allowFrameReorderingKey = "AVVideoAllowFrameReorderingKey";
inline constexpr const char* averageBitRateKey = "AVVideoAverageBitRateKey";
inline constexpr const char* qualityKey = "kVTCompressionPropertyKey_Quality";
inline constexpr const char* sourceFrameCountKey = "kVTCompressionPropertyKey_SourceFrameCount";
inline constexpr const char* profileLevelKey = "AVVideoProfileLevelKey";

// Everything the writer configures the encoder with for one attempt.
struct MP4CompressionPlan {
    // Plausible bit rates of the attempt; kept with the plan, never given to the encoder.
    IntegerRange bitrateBounds;
    std::int64_t targetBitrate = 0;
    // 0 to 1 for constant-quality attempts; absent for average-bit-rate attempts.
    std::optional<double> encoderQuality;
    double expectedFrameRate = 0;
    std::optional<std::int64_t> sourceFrameCount;
    std::int64_t maxKeyFrameInterval = 0;
    double maxKeyFrameIntervalDuration = 0;
    bool allowFrameReordering = false;
    std::optional<std::string> profileLevel;

    // Exactly one of the average-bit-rate and quality keys is present.
    CompressionProperties compressionProperties() const;

    bool operator==(const MP4CompressionPlan&) const = default;
};

std::int64_t mp4TargetBitrate(double pixels, double qualityPercent);
// 0.68 of the target for HEVC, the target itself for every other codec.
std::int64_t mp4CodecAdjustedBitrate(VideoCodec, double pixels, double qualityPercent);
// The encoder quality (0.25 … 0.70) that a constant-quality attempt uses for a quality percent.
double mp4ConstantQualityEncoderQuality(double qualityPercent);
// At least 1.
std::int64_t mp4ConstantQualityEstimatedBitrate(double pixels, double qualityPercent);
IntegerRange mp4ConstantQualityEstimatedBitrateBounds(double pixels, double qualityPercent);

// Frames per second of a GIF by quality: 6 to 15, 6 for a negative or NaN quality.
double gifFrameRate(double qualityPercent);
// Frames a GIF of that length gets (6 to 15 per second by quality), at least 1; 2401 (above the
// 2400-frame limit) for a non-finite duration.
std::int64_t gifEstimatedFrameCount(double durationSeconds, double qualityPercent);
// The file size a GIF may reach, from 0.04 to 0.75 bytes per pixel and frame; durations below 0.1 s
// count as 0.1 s.
IntegerRange gifEstimatedByteRange(double pixels, double durationSeconds, double qualityPercent);

// A double as a 64-bit integer, truncated toward zero: NaN gives 0 and values beyond the range give its
// nearest end.
std::int64_t saturatedInteger(double);

}

}
