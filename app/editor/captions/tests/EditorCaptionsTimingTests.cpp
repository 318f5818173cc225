#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/tests/CaptionEditorTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace editorCaptionsTimingTests {

using namespace kestrovane;
using namespace kestrovane::test;
using Phase = TranscriptEditorSession::Phase;

namespace {

const std::string timingMessage = "Timing can't cross a cut.";

TranscriptCaptionCue::ID cueOf(const CaptionEditor& captions, std::size_t caption)
{
    return captions.cuesOf(captions.captionID(caption)).at(0).id;
}

void expectDisplayRange(const CaptionEditor& captions, std::size_t caption, double start, double end)
{
    const auto range = captions.cuesOf(captions.captionID(caption)).at(0).displayRange;
    EXPECT_NEAR(range.start(), start, 1e-9);
    EXPECT_NEAR(range.end(), end, 1e-9);
}

// A cut after 5 s of audio: the next clip starts at 8 s.
std::vector<Clip> cutAtFive() { return { clipOver(0, 5), clipOver(8, 12.5) }; }

}

TEST(EditorViewModelCaptionTiming, ANewTimingIsOneCaptionsStepAndWithdrawsTheMessage)
{
    CaptionEditor captions;
    captions.session.errorMessage.set(timingMessage);

    EXPECT_TRUE(captions.editor->captions().setCaptionDisplayTiming(cueOf(captions, 1), 1.2, 1.8));

    expectDisplayRange(captions, 1, 1.2, 1.8);
    EXPECT_EQ(*captions.session.errorMessage, std::nullopt);
    EXPECT_EQ(captions.undoAll(), std::vector<std::string> { "Captions" });
    expectDisplayRange(captions, 1, 1, 2);
}

TEST(EditorViewModelCaptionTiming, RefusedTimingsLeaveTheCaptionAndSayTheyCannotCrossACut)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const std::pair<double, double> requests[] = {
        { -0.1, 0.5 },
        { 0.5, 0.5 },
        { 0.2, infinity },
        { 0.2, 0.24 },
        { 0.5, 6 },
    };
    for (const auto& [start, end] : requests) {
        SCOPED_TRACE(std::to_string(start) + " to " + std::to_string(end));
        CaptionEditor captions(helloWorldDocument(), cutAtFive());
        const auto before = captions.transcript();
        EXPECT_FALSE(captions.editor->captions().setCaptionDisplayTiming(cueOf(captions, 0), start, end));
        EXPECT_EQ(*captions.session.errorMessage, std::optional(timingMessage));
        EXPECT_EQ(captions.transcript(), before);
        EXPECT_FALSE(captions.editor->undoManager().canUndo());
    }
}

TEST(EditorViewModelCaptionTiming, AShortCueMayMoveButNotShrink)
{
    CaptionEditor captions(documentOf({ testSegment("Hello", 0, 1), testSegment("Hi", 2, 2.03), testSegment("there", 3, 4) }));
    EXPECT_FALSE(captions.editor->captions().setCaptionDisplayTiming(cueOf(captions, 1), 2, 2.02));
    EXPECT_EQ(*captions.session.errorMessage, std::optional(timingMessage));

    EXPECT_TRUE(captions.editor->captions().setCaptionDisplayTiming(cueOf(captions, 1), 2.1, 2.13));
    expectDisplayRange(captions, 1, 2.1, 2.13);
    EXPECT_EQ(*captions.session.errorMessage, std::nullopt);
}

TEST(EditorViewModelCaptionTiming, NoCueOrABusyGenerationGivesNoBoundsAndNoMessage)
{
    struct Case {
        const char* name;
        std::function<TranscriptCaptionCue::ID(CaptionEditor&)> arrange;
    };
    const Case cases[] = {
        { "generating", [](auto& c) { c.session.phase.set(Phase::recognizing); return cueOf(c, 0); } },
        { "the cue's clip deleted", [](auto& c) {
             const auto cue = cueOf(c, 0);
             c.editor->updateProject([](Project& changed) { changed.clips = { clipOver(0, 12.5) }; });
             return cue;
         } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptionEditor captions;
        const auto cue = testCase.arrange(captions);
        EXPECT_EQ(captions.editor->captions().captionTimingBounds(cue), std::nullopt);
        EXPECT_FALSE(captions.editor->captions().setCaptionDisplayTiming(cue, 0.1, 0.9));
        EXPECT_EQ(*captions.session.errorMessage, std::nullopt);
    }
}

TEST(EditorViewModelCaptionTiming, BoundsEndAtTheCutAndAPendingTextIsFiledFirst)
{
    CaptionEditor captions(helloWorldDocument(), cutAtFive());
    EXPECT_EQ(captions.editor->captions().captionTimingBounds(cueOf(captions, 1)), std::optional(timeRange(0, 5)));

    ASSERT_TRUE(captions.editor->captions().commitCaptionText(captions.captionID(1), captions.recognitionID(), "there"));
    EXPECT_TRUE(captions.editor->captions().setCaptionDisplayTiming(cueOf(captions, 1), 1.2, 1.8));
    EXPECT_EQ(captions.undoAll(), (std::vector<std::string> { "Captions", "Caption Text" }));
}

}
