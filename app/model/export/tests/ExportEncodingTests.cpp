#include "app/model/export/ExportEncoding.h"
#include "tests/support/NonFiniteNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace exportEncodingTests {

using namespace kestrovane;
using namespace kestrovane::ExportEncoding;

namespace {

constexpr double fullHD = 1920.0 * 1080.0;
using test::infinity;
using test::notANumber;

}

TEST(ExportEncoding, TargetBitrateFollowsQuality)
{
    EXPECT_EQ(mp4TargetBitrate(fullHD, 70), 7'713'792);
    EXPECT_EQ(mp4TargetBitrate(fullHD, 150), mp4TargetBitrate(fullHD, 100));
    EXPECT_EQ(mp4TargetBitrate(fullHD, -5), mp4TargetBitrate(fullHD, 0));
    EXPECT_EQ(mp4TargetBitrate(fullHD, notANumber), mp4TargetBitrate(fullHD, 0));
    EXPECT_EQ(mp4TargetBitrate(-5, 70), 0);
    EXPECT_EQ(mp4TargetBitrate(notANumber, 70), 0);
    EXPECT_EQ(mp4CodecAdjustedBitrate(VideoCodec::hevc, fullHD, 70), 5'245'379);
    EXPECT_EQ(mp4CodecAdjustedBitrate(VideoCodec::h264, fullHD, 70), 7'713'792);
    EXPECT_EQ(mp4CodecAdjustedBitrate(VideoCodec::other, fullHD, 70), 7'713'792);
}

TEST(ExportEncoding, ConstantQualityEstimatesAndBounds)
{
    struct Case {
        double quality;
        std::int64_t estimate;
        IntegerRange bounds;
    };
    const Case cases[] = {
        { 70, 1'823'070, { 729'228, 2'916'912 } },
        { 100, 4'031'078, { 1'612'431, 6'449'725 } },
        { 0, 286'217, { 114'487, 457'947 } },
        { 150, 4'031'078, { 1'612'431, 6'449'725 } },
        { -5, 286'217, { 114'487, 457'947 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.quality);
        EXPECT_EQ(mp4ConstantQualityEstimatedBitrate(fullHD, testCase.quality), testCase.estimate);
        EXPECT_EQ(mp4ConstantQualityEstimatedBitrateBounds(fullHD, testCase.quality), testCase.bounds);
    }
    EXPECT_EQ(mp4ConstantQualityEstimatedBitrate(0, 70), 1);
    EXPECT_EQ(mp4ConstantQualityEstimatedBitrateBounds(0, 70), (IntegerRange { 1, 2 }));
    EXPECT_EQ(mp4ConstantQualityEncoderQuality(-5), 0.25);
    EXPECT_DOUBLE_EQ(mp4ConstantQualityEncoderQuality(100), 0.70);
}

TEST(ExportEncoding, GifFramesAndBytes)
{
    EXPECT_EQ(gifFrameRate(100), 15);
    EXPECT_EQ(gifFrameRate(250), 15);
    EXPECT_EQ(gifFrameRate(50), 10.5);
    EXPECT_EQ(gifFrameRate(0), 6);
    EXPECT_EQ(gifFrameRate(-1), 6);
    EXPECT_EQ(gifFrameRate(notANumber), 6);
    EXPECT_EQ(gifEstimatedFrameCount(10, 100), 150);
    EXPECT_EQ(gifEstimatedFrameCount(10, 0), 60);
    EXPECT_EQ(gifEstimatedFrameCount(10, -5), 60);
    EXPECT_EQ(gifEstimatedFrameCount(10, 150), 150);
    EXPECT_EQ(gifEstimatedFrameCount(0, 70), 1);
    EXPECT_EQ(gifEstimatedFrameCount(-3, 70), 1);
    EXPECT_EQ(gifEstimatedFrameCount(infinity, 70), 2401);
    EXPECT_EQ(gifEstimatedFrameCount(notANumber, 70), 2401);
    EXPECT_EQ(gifEstimatedByteRange(fullHD, 10, 70), (IntegerRange { 10'202'112, 191'289'600 }));
    // Below 0.1 s a GIF still has the frames of 0.1 s.
    EXPECT_EQ(gifEstimatedByteRange(100, 0, 100).lower, 2 * 4);
}

TEST(ExportEncoding, HugeAndNonFiniteInputsSaturate)
{
    const auto maximum = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(mp4TargetBitrate(infinity, 70), maximum);
    EXPECT_EQ(mp4TargetBitrate(1e300, 70), maximum);
    EXPECT_EQ(mp4ConstantQualityEstimatedBitrateBounds(infinity, 70).upper, maximum);
    EXPECT_EQ(gifEstimatedFrameCount(1e300, 70), maximum);
    EXPECT_EQ(gifEstimatedByteRange(1e300, 1e300, 70).upper, maximum);
    EXPECT_EQ(saturatedInteger(-1e300), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(saturatedInteger(notANumber), 0);
    EXPECT_EQ(saturatedInteger(-2.9), -2);
}

TEST(ExportEncoding, CompressionPropertiesHoldExactlyTheChosenKeys)
{
    MP4CompressionPlan plan;
    plan.bitrateBounds = { 1, 2 };
    plan.targetBitrate = 7'713'792;
    plan.expectedFrameRate = 59.94;
    plan.maxKeyFrameInterval = 120;
    plan.maxKeyFrameIntervalDuration = 2;
    plan.allowFrameReordering = true;
    auto average = plan.compressionProperties();
    EXPECT_EQ(average.size(), 5u);
    EXPECT_EQ(average.at(averageBitRateKey), CompressionPropertyValue(std::int64_t { 7'713'792 }));
    EXPECT_EQ(average.at(expectedSourceFrameRateKey), CompressionPropertyValue(std::int64_t { 60 }));
    EXPECT_EQ(average.at(maxKeyFrameIntervalDurationKey), CompressionPropertyValue(2.0));
    EXPECT_EQ(average.at(allowFrameReorderingKey), CompressionPropertyValue(true));
    EXPECT_FALSE(average.contains(qualityKey));
    EXPECT_FALSE(average.contains(profileLevelKey));

    plan.encoderQuality = 0.565;
    plan.sourceFrameCount = 300;
    plan.profileLevel = "HEVC_Main_AutoLevel";
    auto quality = plan.compressionProperties();
    EXPECT_EQ(quality.size(), 7u);
    EXPECT_EQ(quality.at(qualityKey), CompressionPropertyValue(0.565));
    EXPECT_FALSE(quality.contains(averageBitRateKey));
    EXPECT_EQ(quality.at(sourceFrameCountKey), CompressionPropertyValue(std::int64_t { 300 }));
    EXPECT_EQ(quality.at(profileLevelKey), CompressionPropertyValue(std::string("HEVC_Main_AutoLevel")));
}

}
