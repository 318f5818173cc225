#include "app/capture/encoding/RecordingTimingEventRing.h"
#include "app/capture/encoding/RecordingVideoSettingsFactory.h"
#include "app/capture/encoding/RecordingVideoTiming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace kestrovane::recordingSettingsTests {

using namespace kestrovane;

TEST(RecordingSettingsTests, TheBitRateFollowsTheFrameSizeBetweenItsBounds)
{
    struct Case {
        std::int64_t width, height;
        bool alpha;
        std::int64_t expected;
    };
    constexpr std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();
    const Case cases[] = {
        // Decided by the minimum, scaled down below full HD.
        { 200, 100, false, 491'046 },
        { 200, 100, true, 736'570 },
        { 320, 240, false, 962'250 },
        { 320, 240, true, 1'443'376 },
        // Decided by the target.
        { 640, 480, false, 2'457'600 },
        { 640, 480, true, 3'072'000 },
        { 1280, 720, false, 7'372'800 },
        { 1280, 720, true, 9'216'000 },
        { 1920, 1080, false, 16'588'800 },
        { 1920, 1080, true, 20'736'000 },
        // Decided by the cap.
        { 2560, 1440, false, 28'000'000 },
        { 2560, 1440, true, 34'000'000 },
        { 3840, 2160, false, 28'000'000 },
        { 3840, 2160, true, 34'000'000 },
        // No pixels: the full base rate.
        { 0, 0, false, 5'000'000 },
        { 0, 1080, true, 7'500'000 },
        { -10, 10, true, 7'500'000 },
        { -10, -10, false, 5'000'000 },
        { std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min(), false, 5'000'000 },
        // Sizes no display has still stay in range.
        { int32Max, int32Max, false, 28'000'000 },
        { int32Max, int32Max, true, 34'000'000 },
        { std::numeric_limits<std::int64_t>::max(), 2, true, 34'000'000 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::to_string(entry.width) + "x" + std::to_string(entry.height) + (entry.alpha ? " with alpha" : ""));
        EXPECT_EQ(RecordingVideoSettingsFactory::recordingBitrate(entry.width, entry.height, entry.alpha), entry.expected);
    }
}

TEST(RecordingSettingsTests, CompressionAndAudioSettingsOfARecording)
{
    auto plain = RecordingVideoSettingsFactory::recordingCompressionProperties(VideoCodecType::hevc, 1000);
    EXPECT_EQ(plain, (RecordingVideoSettingsFactory::CompressionProperties { 1000, 60, true, std::nullopt }));
    auto alpha = RecordingVideoSettingsFactory::recordingCompressionProperties(VideoCodecType::hevcWithAlpha, 2000);
    EXPECT_EQ(alpha, (RecordingVideoSettingsFactory::CompressionProperties { 2000, 60, true, 0.78 }));
    auto h264 = RecordingVideoSettingsFactory::recordingCompressionProperties(VideoCodecType::h264, 3000);
    EXPECT_EQ(h264, (RecordingVideoSettingsFactory::CompressionProperties { 3000, 60, true, std::nullopt }));
    EXPECT_EQ(RecordingVideoSettingsFactory::recordingColorSpace(), "ITU-R BT.709");
    EXPECT_EQ(RecordingVideoSettingsFactory::recordingColorProperties(), (VideoColorTags { "ITU_R_709_2", "ITU_R_709_2", "ITU_R_709_2" }));
    EXPECT_EQ(RecordingAudioSettingsFactory::makeRealtimeAACSettings(), (AudioOutputSettings { 0x61616320, 48000, 2, 128000 }));
}

TEST(RecordingSettingsTests, TheTimingRingKeepsTheNewestEventsOldestFirst)
{
    auto ring = RecordingTimingEventRing::fresh();
    ASSERT_EQ(ring.slots.size(), 24u);
    EXPECT_TRUE(std::isnan(ring.slots[0].timelineSeconds));
    EXPECT_TRUE(ring.events().empty());
    for (int index = 0; index < 30; ++index)
        ring.append({ RecordingTimingEventRing::Kind::audioSystem, double(index), 100.0 + index });
    auto events = ring.events();
    ASSERT_EQ(events.size(), 24u);
    EXPECT_EQ(events.front().timelineSeconds, 6);
    EXPECT_EQ(events.back().timelineSeconds, 29);
    EXPECT_EQ(ring.count, 24);
    EXPECT_EQ(ring.nextIndex, 6);

    RecordingTimingEventRing shortRing { std::vector<RecordingTimingEventRing::Event>(3), 2, 5 };
    EXPECT_TRUE(shortRing.events().empty());

    const std::pair<RecordingTimingEventRing::Kind, const char*> names[] = {
        { RecordingTimingEventRing::Kind::videoAppended, "video" },
        { RecordingTimingEventRing::Kind::videoRejected, "video-rejected" },
        { RecordingTimingEventRing::Kind::audioSystem, "audio-system" },
        { RecordingTimingEventRing::Kind::audioMicrophone, "audio-mic" },
        { RecordingTimingEventRing::Kind::audioRejected, "audio-rejected" },
    };
    for (const auto& [kind, name] : names)
        EXPECT_EQ(RecordingTimingEventRing::kindName(kind), name);
}

TEST(RecordingSettingsTests, TheTimingRingSummarisesItsValidEventsBeforeAndAfterWrapping)
{
    auto ring = RecordingTimingEventRing::fresh();
    EXPECT_EQ(ring.summary(), "[]");

    ring.append({ RecordingTimingEventRing::Kind::videoAppended, 0.5, 100.25 });
    ring.append({ RecordingTimingEventRing::Kind::audioMicrophone, 1.0 / 3, 100.5 });
    ring.append({ RecordingTimingEventRing::Kind::audioRejected, -2, 101 });
    ASSERT_EQ(ring.events().size(), 3u);
    EXPECT_EQ(ring.events().front().timelineSeconds, 0.5);
    EXPECT_EQ(ring.summary(), "[video t=0.500000 host=100.250000; audio-mic t=0.333333 host=100.500000; audio-rejected t=-2.000000 host=101.000000]");

    for (int index = 3; index < 30; ++index)
        ring.append({ RecordingTimingEventRing::Kind::videoRejected, double(index), 200.0 + index });
    const std::string summary = ring.summary();
    EXPECT_TRUE(summary.starts_with("[video-rejected t=6.000000 host=206.000000; ")) << summary;
    EXPECT_TRUE(summary.ends_with("; video-rejected t=29.000000 host=229.000000]")) << summary;
    std::size_t separators = 0;
    for (std::size_t at = summary.find("; "); at != std::string::npos; at = summary.find("; ", at + 1))
        ++separators;
    EXPECT_EQ(separators, 23u);
    EXPECT_EQ(summary.find("nan"), std::string::npos);
}

TEST(RecordingSettingsTests, AudioVerdictsAreEqualWithTheSameCaseAndEqualTimes)
{
    using RecordingVideoTiming::AudioAdmission;
    const auto end = MediaTime::make(1, 1000);
    const struct {
        const char* name;
        AudioAdmission left, right;
        bool equal;
    } cases[] = {
        { "same end in another time scale", AudioAdmission::accept(end), AudioAdmission::accept(MediaTime::make(2, 2000)), true },
        { "another end", AudioAdmission::accept(end), AudioAdmission::accept(MediaTime::make(2, 1000)), false },
        { "accept against after a gap", AudioAdmission::accept(end), AudioAdmission::acceptAfterGap(end, MediaTime::make(300, 1000)), false },
        { "same gap", AudioAdmission::acceptAfterGap(end, MediaTime::make(300, 1000)), AudioAdmission::acceptAfterGap(end, MediaTime::make(3, 10)), true },
        { "another gap", AudioAdmission::acceptAfterGap(end, MediaTime::make(300, 1000)), AudioAdmission::acceptAfterGap(end, MediaTime::make(400, 1000)), false },
        { "two stale verdicts", AudioAdmission::stale(), AudioAdmission::stale(), true },
        { "stale against overlap", AudioAdmission::stale(), AudioAdmission::overlap(), false },
        { "overlap against invalid", AudioAdmission::overlap(), AudioAdmission::invalid(), false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.left == testCase.right, testCase.equal);
    }
    EXPECT_TRUE(AudioAdmission::acceptAfterGap(end, end).isAccepted());
    EXPECT_FALSE(AudioAdmission::overlap().isAccepted());
    EXPECT_EQ(RecordingVideoTiming::audioOverlapTolerance(), MediaTime::make(1, 1000));
    EXPECT_EQ(RecordingVideoTiming::audioGapLogThreshold(), MediaTime::make(250, 1000));
}

}
