#include "app/capture/RecordingTimingEventRing.h"
#include "app/capture/RecordingVideoSettingsFactory.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrovane;

TEST(RecordingSettingsTests, TheBitRateFollowsTheFrameSizeBetweenItsBounds)
{
    struct Case {
        std::int64_t width, height;
        bool alpha;
        std::int64_t expected;
    };
    const Case cases[] = {
        { 1920, 1080, false, 16'588'800 },
        { 1920, 1080, true, 20'736'000 },
        { 3840, 2160, false, 28'000'000 },
        { 3840, 2160, true, 34'000'000 },
        { 320, 240, false, 962'250 },
        { 0, 0, false, 5'000'000 },
        { -10, 10, true, 7'500'000 },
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
