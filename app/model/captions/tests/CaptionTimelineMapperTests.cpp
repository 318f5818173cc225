#include "app/model/tests/ModelTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"

#include "app/model/captions/CaptionTimelineMapper.h"
#include "app/model/captions/CaptionTimelineMappingError.h"

namespace kestrovane::captionTimelineMapperTests {
namespace {

using Basis = TranscriptCaptionCue::SplitBasis;
using MappingKind = CaptionTimelineMappingError::Kind;

const Uuid recognitionID = *Uuid::fromString("0A5C7D8E-1111-4222-8333-944455556666");

std::vector<TranscriptCaptionCue> cuesOf(const std::vector<TranscriptCaption>& captions, const std::vector<Clip>& clips,
    const TranscriptAudioMap& map = straightAudioMap())
{
    return CaptionTimelineMapper::cues(captions, recognitionID, map, clips, NaturalLanguageTextBoundaryProvider {});
}

constexpr auto mappingFailure = &failureKind<CaptionTimelineMappingError>;

TEST(CaptionTimelineMapperTest, AWholeCaptionInOneClipIsOneCompleteCue)
{
    auto clip = testClip(0, 10);
    auto caption = plainCaption(" Hello there ", 2, 4);
    auto cues = cuesOf({ caption }, { clip });
    ASSERT_EQ(cues.size(), 1u);
    const auto& cue = cues[0];
    EXPECT_EQ(cue.splitBasis, Basis::complete);
    EXPECT_EQ(cue.text, " Hello there ");
    EXPECT_EQ(cue.displayRange, timeRange(2, 4));
    EXPECT_EQ(cue.audioRange, timeRange(2, 4));
    EXPECT_EQ(cue.clipIDs, std::vector<Uuid> { clip.id });
    EXPECT_EQ(cue.id, (TranscriptCaptionCue::ID { recognitionID, caption.id, clip.id, 0 }));
}

TEST(CaptionTimelineMapperTest, ACutBetweenSeparateSourceStretchesSplitsTheCaption)
{
    auto first = testClip(0, 5);
    auto second = testClip(8, 12);
    auto cues = cuesOf({ plainCaption("Hello world", 3, 10) }, { first, second });
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0].id.pieceIndex, 0);
    EXPECT_EQ(cues[1].id.pieceIndex, 1);
    EXPECT_EQ(cues[0].splitBasis, Basis::estimated);
    EXPECT_EQ(cues[0].displayRange, timeRange(3, 5));
    EXPECT_EQ(cues[1].displayRange, timeRange(5, 7));
    // Each piece takes the words nearest its share of the time; the space between falls in neither.
    EXPECT_EQ(cues[0].text, "Hello");
    EXPECT_EQ(cues[1].text, "world");

    TranscriptCaption timed { Uuid::random(), timeRange(3, 10), "Hello world",
        std::vector { TranscriptWord::make("Hello", timeRange(3, 4)), TranscriptWord::make(" world", timeRange(8.5, 10)) } };
    auto timedCues = cuesOf({ timed }, { first, second });
    ASSERT_EQ(timedCues.size(), 2u);
    EXPECT_EQ(timedCues[0].splitBasis, Basis::wordTimings);
    EXPECT_EQ(timedCues[0].text, "Hello");
    EXPECT_EQ(timedCues[1].text, " world");
}

TEST(CaptionTimelineMapperTest, APieceWithoutTextKeepsItsIndex)
{
    TranscriptCaption timed { Uuid::random(), timeRange(3, 10), "Hello",
        std::vector { TranscriptWord::make("Hello", timeRange(8.5, 10)) } };
    auto cues = cuesOf({ timed }, { testClip(0, 5), testClip(8, 12) });
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0].id.pieceIndex, 1);
}

TEST(CaptionTimelineMapperTest, ASplitWithoutTrimmingKeepsOneCompleteCueEvenAcrossSpeeds)
{
    auto first = testClip(0, 5, 1);
    auto second = testClip(5, 10, 2, 5);
    auto cues = cuesOf({ plainCaption("Hello world", 3, 7) }, { first, second });
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0].splitBasis, Basis::complete);
    EXPECT_EQ(cues[0].clipIDs, (std::vector<Uuid> { first.id, second.id }));
    EXPECT_EQ(cues[0].displayRange, timeRange(3, 6));
}

TEST(CaptionTimelineMapperTest, ADuplicatedClipShowsTheCaptionTwiceInDisplayOrder)
{
    auto first = testClip(0, 5);
    auto copy = testClip(0, 5, 2);
    auto cues = cuesOf({ plainCaption("Hi", 1, 2) }, { first, copy });
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0].id.firstClipID, first.id);
    EXPECT_EQ(cues[0].displayRange, timeRange(1, 2));
    EXPECT_EQ(cues[1].id.firstClipID, copy.id);
    EXPECT_EQ(cues[1].displayRange, timeRange(5.5, 6));
}

TEST(CaptionTimelineMapperTest, OrderingSkippingAndTrimmedAudio)
{
    auto clip = testClip(0, 10);
    auto later = plainCaption("later", 5, 6);
    auto sameStartFirst = plainCaption("first", 2, 3);
    auto sameStartSecond = plainCaption("second", 2, 4);
    auto blank = plainCaption(" \n ", 1, 2);
    auto trimmedAway = plainCaption("gone", 20, 21);
    auto cues = cuesOf({ later, sameStartFirst, blank, sameStartSecond, trimmedAway }, { clip });
    ASSERT_EQ(cues.size(), 3u);
    EXPECT_EQ(cues[0].captionID, sameStartFirst.id);
    EXPECT_EQ(cues[1].captionID, sameStartSecond.id);
    EXPECT_EQ(cues[2].captionID, later.id);
}

TEST(CaptionTimelineMapperTest, ChecksComeInTheirOrder)
{
    auto clip = testClip(0, 10);
    auto caption = plainCaption("a", 1, 2);
    auto blankTwin = caption;
    blankTwin.text = " ";
    EXPECT_TRUE(cuesOf({ caption }, {}).empty());
    EXPECT_EQ(mappingFailure([&] { CaptionTimelineMapper::cues({}, recognitionID, CaptionTimelineMapper::Spans {}, {}, NaturalLanguageTextBoundaryProvider {}); }),
        MappingKind::invalidAudioMap);
    EXPECT_EQ(mappingFailure([&] { cuesOf({ caption, blankTwin }, {}); }), MappingKind::duplicateSegment);
    EXPECT_EQ(mappingFailure([&] { cuesOf({ caption }, { clip, clip }); }), MappingKind::duplicateClip);
    auto reversed = testClip(0, 10);
    reversed.sourceEnd = 0;
    EXPECT_EQ(mappingFailure([&] { cuesOf({ caption }, { reversed }); }), MappingKind::invalidClip);
    auto tooSlow = testClip(0, 10, 0.00001);
    EXPECT_EQ(mappingFailure([&] { CaptionTimelineMapper::position({ tooSlow }); }), MappingKind::invalidClip);
    // Clip problems come before audio map problems.
    EXPECT_EQ(mappingFailure([&] { CaptionTimelineMapper::cues({}, recognitionID, CaptionTimelineMapper::Spans {}, { clip, clip }, NaturalLanguageTextBoundaryProvider {}); }),
        MappingKind::duplicateClip);
}

TEST(CaptionTimelineMapperTest, SliversOfSourceAreDroppedButTinyCaptionsStay)
{
    // The clip keeps only half a microsecond of the caption's source.
    auto clip = testClip(0, 2.0000005);
    EXPECT_TRUE(cuesOf({ plainCaption("edge", 2, 3) }, { clip }).empty());
    auto tiny = plainCaption("blink", 1, 1.0000005);
    auto cues = cuesOf({ tiny }, { testClip(0, 10) });
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0].splitBasis, Basis::complete);
}

TEST(CaptionTimelineMapperTest, SpansCarryAudioToSourceEndpointExactly)
{
    // Audio 0-5 came from source 10-15 and audio 5-9 from source 20-24; the clip keeps 12-22.
    TranscriptAudioMap map({ { timeRange(0, 5), timeRange(10, 15) }, { timeRange(5, 9), timeRange(20, 24) } });
    auto clip = testClip(12, 22);
    auto cues = cuesOf({ plainCaption("Hello world", 1, 8) }, { clip }, map);
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0].audioRange, timeRange(2, 5));
    EXPECT_EQ(cues[0].displayRange, timeRange(0, 3));
    EXPECT_EQ(cues[1].audioRange, timeRange(5, 7));
    EXPECT_EQ(cues[1].displayRange, timeRange(8, 10));
}

}
}
