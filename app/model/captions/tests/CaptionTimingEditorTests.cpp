#include "app/model/tests/ModelTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"

#include "app/model/captions/CaptionTimelineMapper.h"
#include "app/model/captions/CaptionTimingEditor.h"

namespace kestrovane::captionTimingEditorTests {
namespace {

using EditingKind = CaptionTimingEditingError::Kind;

constexpr auto timingFailure = &failureKind<CaptionTimingEditingError>;

struct Fixture {
    TranscriptDocument document;
    std::vector<Clip> clips;

    std::vector<TranscriptCaptionCue> cues() const
    {
        const auto& recognition = document.recognition();
        return CaptionTimelineMapper::cues(document.captions(), recognition.id(), recognition.audioMap(), clips, NaturalLanguageTextBoundaryProvider {});
    }
};

Fixture fixture(std::vector<TranscriptSegment> segments, std::vector<Clip> clips, TranscriptAudioMap map = straightAudioMap())
{
    return { TranscriptDocument(TranscriptRecognitionCandidate(testRecognition(std::move(segments), testSource(), std::move(map)))), std::move(clips) };
}

TEST(CaptionTimingEditorTest, BoundsAreTheUncutStretchAroundTheCue)
{
    auto setup = fixture({ testSegment("Hello", 2, 3) }, { testClip(0, 5), testClip(5, 8, 2, 5), testClip(20, 30) });
    auto cues = setup.cues();
    ASSERT_EQ(cues.size(), 1u);
    auto context = CaptionTimingEditor::context(cues[0], setup.document, setup.clips);
    // The speed change at 5 s does not end the stretch; the jump to source 20 does.
    EXPECT_EQ(context.bounds, timeRange(0, 6.5));
    EXPECT_EQ(context.currentAudioRange, timeRange(2, 3));

    auto moved = CaptionTimingEditor::audioRange(cues[0], 1, 6, setup.document, setup.clips);
    EXPECT_EQ(moved, timeRange(1, 7));
    EXPECT_EQ(timingFailure([&] { CaptionTimingEditor::audioRange(cues[0], -0.001, 3, setup.document, setup.clips); }), EditingKind::outOfBounds);
    EXPECT_EQ(timingFailure([&] { CaptionTimingEditor::audioRange(cues[0], 3, 3, setup.document, setup.clips); }), EditingKind::invalidInput);
}

TEST(CaptionTimingEditorTest, AnEdgeThatDoesNotMoveKeepsItsStoredValue)
{
    // Audio runs at another rate than the source, so a round trip through display time would not be exact.
    TranscriptAudioMap map({ { timeRange(0, 3), timeRange(0.1, 7.3) } });
    auto clip = testClip(0.1, 7.3, 1.7);
    auto setup = fixture({ testSegment("Hello", 0.3, 1.1) }, { clip }, map);
    auto cue = setup.cues().at(0);
    auto moved = CaptionTimingEditor::audioRange(cue, cue.displayRange.start(), cue.displayRange.end() + 0.1, setup.document, setup.clips);
    EXPECT_EQ(moved.start(), 0.3);
    EXPECT_GT(moved.end(), 1.1);
    auto both = CaptionTimingEditor::audioRange(cue, cue.displayRange.start(), cue.displayRange.end(), setup.document, setup.clips);
    EXPECT_EQ(both, timeRange(0.3, 1.1));
}

TEST(CaptionTimingEditorTest, RefusesPartialAmbiguousAndStaleCues)
{
    auto cut = fixture({ testSegment("Hello world", 3, 10) }, { testClip(0, 5), testClip(8, 12) });
    auto pieces = cut.cues();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(timingFailure([&] { CaptionTimingEditor::context(pieces[0], cut.document, cut.clips); }), EditingKind::partialPhrase);

    auto twice = fixture({ testSegment("Hi", 1, 2) }, { testClip(0, 5), testClip(0, 5) });
    auto copies = twice.cues();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(timingFailure([&] { CaptionTimingEditor::context(copies[0], twice.document, twice.clips); }), EditingKind::ambiguousSegment);

    auto plain = fixture({ testSegment("Hi", 1, 2) }, { testClip(0, 5) });
    auto cue = plain.cues().at(0);
    auto replaced = fixture({ testSegment("Hi", 1, 2) }, plain.clips);
    EXPECT_EQ(timingFailure([&] { CaptionTimingEditor::context(cue, replaced.document, plain.clips); }), EditingKind::staleCue);
    auto edited = plain.document;
    edited.replaceCaption(edited.captions()[0].replacingText("Ho"));
    EXPECT_EQ(timingFailure([&] { CaptionTimingEditor::context(cue, edited, plain.clips); }), EditingKind::staleCue);
}

TEST(CaptionTimingEditorTest, TheBoundsEndWhereTheAudioMapSkips)
{
    TranscriptAudioMap map({ { timeRange(0, 5), timeRange(0, 5) }, { timeRange(6, 9), timeRange(5, 8) } });
    auto setup = fixture({ testSegment("Hi", 3, 4) }, { testClip(0, 8) }, map);
    auto cue = setup.cues().at(0);
    // Audio 5 to 6 is a gap the source skips, so the run, and the bounds, end at the gap.
    auto context = CaptionTimingEditor::context(cue, setup.document, setup.clips);
    EXPECT_EQ(context.bounds, timeRange(0, 5));
    EXPECT_EQ(timingFailure([&] { CaptionTimingEditor::audioRange(cue, 3, 5.5, setup.document, setup.clips); }), EditingKind::outOfBounds);
}

TEST(CaptionTimingEditorTest, WorkIsBoundedBeforeItIsDone)
{
    std::vector<TranscriptAudioMap::Span> spans;
    for (int index = 0; index < 100; ++index)
        spans.push_back({ timeRange(index, index + 1), timeRange(index, index + 1) });
    auto setup = fixture({ testSegment("Long", 0, 100) }, {}, TranscriptAudioMap(spans));
    auto cue = CaptionTimelineMapper::cues(setup.document.captions(), setup.document.recognition().id(), setup.document.recognition().audioMap(),
        { testClip(0, 100) }, NaturalLanguageTextBoundaryProvider {}).at(0);

    // Clips far from the caption's source: they pass the bound and then find nothing to map.
    std::vector<Clip> clips;
    for (int index = 0; index < 10000; ++index)
        clips.push_back(testClip(1000 + index, 1000.5 + index));
    EXPECT_EQ(timingFailure([&] { CaptionTimingEditor::context(cue, setup.document, clips); }), EditingKind::staleCue);
    clips.push_back(testClip(50000, 50001));
    EXPECT_EQ(timingFailure([&] { CaptionTimingEditor::context(cue, setup.document, clips); }), EditingKind::tooComplex);

    std::vector<Clip> tooMany(20001, testClip(0, 1));
    EXPECT_EQ(timingFailure([&] { CaptionTimingEditor::context(cue, setup.document, tooMany); }), EditingKind::tooComplex);
}

}
}
