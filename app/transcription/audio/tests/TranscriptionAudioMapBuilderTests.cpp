#include "app/transcription/audio/TranscriptionAudioMapBuilder.h"

#include "app/model/captions/TranscriptError.h"
#include "services/transcription/contract/TranscriptionEngineFailure.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace transcriptionAudioMapBuilderTests {

using namespace kestrovane;
using Kind = TranscriptionEngineFailure::Kind;

namespace {

// A block as audio preparation appends it: its duration is its frame count at 16 kHz.
void appendBlock(TranscriptionAudioMapBuilder& builder, std::int64_t frames, double sourceStart)
{
    builder.append(frames, sourceStart, static_cast<double>(frames) / 16000);
}

std::optional<Kind> failureOf(TranscriptionAudioMapBuilder& builder, std::int64_t frames, double start, double duration)
{
    try {
        builder.append(frames, start, duration);
    } catch (const TranscriptionEngineFailure& failure) {
        return failure.kind();
    }
    return std::nullopt;
}

}

TEST(TranscriptionAudioMapBuilderTests, BlocksThatContinueWithinHalfAFrameJoinTheSpan)
{
    TranscriptionAudioMapBuilder builder;
    appendBlock(builder, 16000, 2.0);
    // 0.00002 s after the span's end is within half a frame: it continues the span exactly.
    appendBlock(builder, 8000, 3.00002);
    ASSERT_EQ(builder.spans().size(), 1u);
    EXPECT_EQ(builder.spans()[0].audioRange, TranscriptTimeRange(0, 1.5));
    EXPECT_EQ(builder.spans()[0].sourceRange, TranscriptTimeRange(2.0, 3.0 + 0.5));

    // 0.00004 s after is a gap: a new span, starting where the prepared audio stands.
    appendBlock(builder, 1600, 3.50004);
    ASSERT_EQ(builder.spans().size(), 2u);
    EXPECT_EQ(builder.spans()[1].audioRange, TranscriptTimeRange(1.5, 1.6));
    EXPECT_EQ(builder.spans()[1].sourceRange, TranscriptTimeRange(3.50004, 3.50004 + 0.1));
    EXPECT_EQ(builder.frameCount(), 25600);

    // Continuing at another rate (a block decoded faster than it plays) starts a span too.
    builder.append(1600, builder.spans()[1].sourceRange.end(), 0.2);
    EXPECT_EQ(builder.spans().size(), 3u);
    EXPECT_DOUBLE_EQ(builder.spans().back().audioRange.end(), 27200.0 / 16000);
}

TEST(TranscriptionAudioMapBuilderTests, RefusedBlocksLeaveTheBuilderUnchanged)
{
    TranscriptionAudioMapBuilder builder;
    appendBlock(builder, 16000, 1.0);
    const auto before = builder;
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::int64_t frames;
        double start;
        double duration;
        Kind failure;
    };
    const Case cases[] = {
        { "a block going backwards", 1600, 2.0 - 0.0001, 0.1, Kind::invalidTiming },
        { "no frames", 0, 2.0, 0.1, Kind::durationLimitExceeded },
        { "past the frame limit", 57'600'000 - 16000 + 1, 2.0, 3600, Kind::durationLimitExceeded },
        { "a negative start", 1600, -0.1, 0.1, Kind::invalidTiming },
        { "a NaN start", 1600, std::numeric_limits<double>::quiet_NaN(), 0.1, Kind::invalidTiming },
        { "no duration", 1600, 2.0, 0, Kind::invalidTiming },
        { "an infinite duration", 1600, 2.0, infinity, Kind::invalidTiming },
        // So large that the duration vanishes when it is added.
        { "a duration lost in the start", 1600, 1e300, 1e-300, Kind::invalidTiming },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(failureOf(builder, entry.frames, entry.start, entry.duration), entry.failure);
        EXPECT_EQ(builder, before);
    }
    // The limit itself is reached.
    appendBlock(builder, 57'600'000 - 16000, 2.0);
    EXPECT_EQ(builder.frameCount(), 57'600'000);
    EXPECT_EQ(builder.spans().size(), 1u);
}

TEST(TranscriptionAudioMapBuilderTests, TheTwentyThousandAndFirstSpanIsRefused)
{
    TranscriptionAudioMapBuilder builder;
    for (int index = 0; index < 20000; ++index)
        appendBlock(builder, 16, index * 0.01);
    ASSERT_EQ(builder.spans().size(), 20000u);
    const auto before = builder;
    EXPECT_EQ(failureOf(builder, 16, 200.5, 0.001), Kind::tooManyTimingSpans);
    EXPECT_EQ(builder, before);
    // Extending the last span needs no new one.
    appendBlock(builder, 16, builder.spans().back().sourceRange.end());
    EXPECT_EQ(builder.spans().size(), 20000u);
}

}
