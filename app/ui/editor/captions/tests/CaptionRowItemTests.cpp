#include "app/editor/tests/CaptionEditorTestSupport.h"
#include "app/ui/editor/captions/CaptionRowItem.h"
#include "app/ui/editor/captions/tests/CaptionsTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::test {
namespace captionRowItemTests {

using Phase = TranscriptEditorSession::Phase;

// Captions over 0–1, 2–3 and 4–5 seconds of audio.
TranscriptDocument threeCaptions()
{
    return documentOf({ testSegment("one", 0, 1), testSegment("two", 2, 3), testSegment("three", 4, 5) });
}

CaptionInsertionDraft draftAt(const TranscriptDocument& document, double start, std::optional<Uuid> id = std::nullopt)
{
    return { id.value_or(Uuid::random()), Uuid::random(), document.recognition().id(), { start, start + 0.5 }, "typed" };
}

TEST(CaptionRows, TheInsertionRowGoesBeforeTheFirstCaptionStartingLater)
{
    const auto document = threeCaptions();
    const auto& captions = document.captions();
    struct Case {
        const char* name;
        std::optional<double> draftStart;
        // Where the insertion row lands; none for no insertion row.
        std::optional<std::size_t> index;
    };
    const std::vector<Case> cases {
        { "no draft", std::nullopt, std::nullopt },
        { "between the first two", 1.5, 1 },
        { "exactly at a caption's start goes after it", 2, 2 },
        { "before all", 0, 1 },
        { "after all", 6, 3 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::optional<CaptionInsertionDraft> draft;
        if (testCase.draftStart)
            draft = draftAt(document, *testCase.draftStart);
        const auto rows = captionRows(document, draft);
        std::vector<CaptionRowItem> expected;
        for (const auto& caption : captions)
            expected.push_back({ caption.id, false });
        if (testCase.index)
            expected.insert(expected.begin() + std::ptrdiff_t(*testCase.index), CaptionRowItem { draft->id, true });
        EXPECT_EQ(rows, expected);
    }
    EXPECT_EQ(captionRows(document, draftAt(document, 1.5, captions[1].id)).size(), captions.size())
        << "a draft whose id is a caption's adds no row";
}

TEST(CaptionRows, AnEmptyTranscriptHasNoRowsAndThousandsStayInOrder)
{
    auto empty = threeCaptions();
    while (!empty.captions().empty())
        empty.deleteCaption(empty.captions().front().id);
    EXPECT_TRUE(captionRows(empty, std::nullopt).empty());
    std::vector<TranscriptSegment> segments;
    for (int index = 0; index < 5000; ++index)
        segments.push_back(testSegment("word", index * 0.01, index * 0.01 + 0.005));
    const auto many = documentOf(segments);
    const auto rows = captionRows(many, draftAt(many, 25.0025));
    ASSERT_EQ(rows.size(), 5001u);
    EXPECT_TRUE(rows[2501].isInsertionDraft);
    EXPECT_EQ(rows[2500].id, many.captions()[2500].id);
}

struct RowStateFixture : ::testing::Test {
    TranscriptDocument document = threeCaptions();
    Uuid a = document.captions()[0].id;
    Uuid b = document.captions()[1].id;
    CaptionRowContext context;

    RowStateFixture()
    {
        auto secondOfA = captionCue(a, 0.5, 1);
        secondOfA.id.pieceIndex = 1;
        context.cuesByCaption = CaptionRowContext::group({ captionCue(a, 0, 0.5), secondOfA, captionCue(b, 2, 3) });
        context.recognitionID = document.recognition().id();
    }
};

TEST_F(RowStateFixture, SelectionFollowsTheSessionUnlessADraftIsOpen)
{
    context.selectedCaptionID = a;
    EXPECT_TRUE(captionRowState({ a, false }, context).isSelected);
    EXPECT_FALSE(captionRowState({ b, false }, context).isSelected);
    context.draft = draftAt(document, 1.5);
    EXPECT_FALSE(captionRowState({ a, false }, context).isSelected) << "while a draft is open only it is selected";
    EXPECT_TRUE(captionRowState({ context.draft->id, true }, context).isSelected);
    context.draft.reset();
    context.selectedCaptionID = Uuid::random();
    EXPECT_FALSE(captionRowState({ a, false }, context).isSelected) << "an unknown selection selects nothing";
}

TEST_F(RowStateFixture, EachRowShowsItsSelectedCueElseItsFirst)
{
    auto secondOfA = context.cuesByCaption[a][1];
    struct Case {
        const char* name;
        std::optional<TranscriptCaptionCue::ID> selectedCue;
        Uuid row;
        std::optional<std::int64_t> shownPiece;
    };
    const std::vector<Case> cases {
        { "none selected: the first", std::nullopt, a, 0 },
        { "this caption's selected cue", secondOfA.id, a, 1 },
        { "another caption's selected cue: its own first", secondOfA.id, b, 0 },
        { "no cues", std::nullopt, document.captions()[2].id, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        context.selectedCueID = testCase.selectedCue;
        const auto state = captionRowState({ testCase.row, false }, context);
        ASSERT_EQ(state.cue.has_value(), testCase.shownPiece.has_value());
        if (state.cue) {
            EXPECT_EQ(state.cue->captionID, testCase.row);
            EXPECT_EQ(state.cue->id.pieceIndex, *testCase.shownPiece);
        }
    }
}

TEST_F(RowStateFixture, ARowPlaysOnlyWhilePlaybackRunsInsideOneOfItsCues)
{
    struct Case {
        const char* name;
        bool playing;
        double playhead;
        bool aPlays;
        bool bPlays;
    };
    const std::vector<Case> cases {
        { "at a cue's start", true, 2, false, true },
        { "at a cue's end", true, 3, false, false },
        { "in the second cue of a caption", true, 0.75, true, false },
        { "paused", false, 2.5, false, false },
        { "a playhead that is no number", true, std::numeric_limits<double>::quiet_NaN(), false, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        context.isPlaying = testCase.playing;
        context.playhead = testCase.playhead;
        EXPECT_EQ(captionRowState({ a, false }, context).isPlaying, testCase.aPlays);
        EXPECT_EQ(captionRowState({ b, false }, context).isPlaying, testCase.bPlays);
    }
}

TEST_F(RowStateFixture, BusyOnlyWhileGenerationRuns)
{
    const std::vector<std::pair<Phase, bool>> phases {
        { Phase::idle, false }, { Phase::loadingAudio, false }, { Phase::preparing, true },
        { Phase::recognizing, true }, { Phase::cancelling, true },
    };
    for (const auto& [phase, busy] : phases) {
        SCOPED_TRACE(int(phase));
        context.phase = phase;
        EXPECT_EQ(captionRowState({ a, false }, context).isBusy, busy);
    }
}

TEST_F(RowStateFixture, AFocusRequestMarksOnlyItsSelectedRowWhileEveryRowSeesTheHandOff)
{
    context.selectedCaptionID = a;
    context.focusRequestID = 3;
    context.focusTargetID = a;
    const auto forA = captionRowState({ a, false }, context);
    const auto forB = captionRowState({ b, false }, context);
    EXPECT_TRUE(forA.requestsTextFocus);
    EXPECT_FALSE(forB.requestsTextFocus);
    EXPECT_TRUE(forA.isFocusHandoffPending);
    EXPECT_TRUE(forB.isFocusHandoffPending);
    EXPECT_EQ(forB.focusRequestID, 3);
    context.selectedCaptionID = b;
    EXPECT_FALSE(captionRowState({ a, false }, context).requestsTextFocus) << "only while selected";
}

TEST_F(RowStateFixture, AFailedMappingShowsNoTimingAndNothingPlays)
{
    context.cuesByCaption.clear();
    context.mappingFailed = true;
    context.isPlaying = true;
    context.playhead = 0.25;
    const auto state = captionRowState({ a, false }, context);
    EXPECT_TRUE(state.mappingFailed);
    EXPECT_FALSE(state.cue.has_value());
    EXPECT_FALSE(state.isPlaying);
}

}
}
