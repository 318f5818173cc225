#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/tests/CaptionEditorTestSupport.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/editor/zoom/EditorZoom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace editorCaptionsSelectionTests {

using namespace kestrovane;
using namespace kestrovane::test;
using Phase = TranscriptEditorSession::Phase;

namespace {

// One caption, "Hello world" over [3, 10] s of audio, shown by two clips as two cues: [3, 5] and [8, 10]
// of the source, at display [3, 5] and [5, 7].
TranscriptDocument splitCaptionDocument()
{
    return documentOf({ testSegment("Hello world", 3, 10) });
}

std::vector<Clip> twoClips() { return { clipOver(0, 5), clipOver(8, 12.5) }; }

// A caption field whose composition will not commit.
void holdComposition(CaptionEditor& captions)
{
    captions.editor->captions().setCaptionCompositionHandler(captions.captionID(0), [] { return false; }, true);
}

}

TEST(EditorViewModelCaptionSelection, SeekingPausesAndPutsThePlayheadJustInsideTheCue)
{
    struct Case {
        const char* name;
        TranscriptDocument document;
        double expectedPlayhead;
    };
    const Case cases[] = {
        { "1/30 s into a long cue", helloWorldDocument(), 1 + 1.0 / 30 },
        { "the middle of a 0.04 s cue", documentOf({ testSegment("Hello", 0, 1), testSegment("Hi", 2, 2.04) }), 2.02 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptionEditor captions(testCase.document);
        auto& editor = *captions.editor;
        editor.zoom().selectedZoomSpanId().set(Uuid::random());
        editor.timeline().selectedClipId().set(editor.project->clips[0].id);
        editor.playback().currentTime().set(8);
        editor.playback().isPlaying().set(true);
        editor.playback().isPreviewScrubbing().set(true);
        editor.playback().suppressPlaybackObserverTimeUntilInteraction();
        const auto revision = editor.playback().playbackInteractionRevision();
        const Uuid captionID = captions.captionID(1);

        editor.captions().selectCaption(captionID, std::nullopt, true, true);

        EXPECT_EQ(*captions.session.selectedCaptionID, captionID);
        EXPECT_EQ(*captions.session.selectedCueID, captions.cuesOf(captionID)[0].id);
        EXPECT_EQ(*editor.zoom().selectedZoomSpanId(), std::nullopt);
        EXPECT_EQ(*editor.timeline().selectedClipId(), std::nullopt);
        EXPECT_EQ(captions.selectionRequests(), 1);
        EXPECT_EQ(captions.revealRequests(), 1);
        EXPECT_FALSE(*editor.playback().isPlaying());
        EXPECT_FALSE(*editor.playback().isPreviewScrubbing());
        EXPECT_FALSE(editor.playback().suppressesPlaybackObserverTimeUntilInteraction());
        EXPECT_GT(editor.playback().playbackInteractionRevision(), revision);
        EXPECT_NEAR(*editor.playback().currentTime(), testCase.expectedPlayhead, 1e-9);
    }
}

TEST(EditorViewModelCaptionSelection, WithoutSeekingThePlayheadStaysAndNothingIsRevealed)
{
    CaptionEditor captions;
    captions.editor->playback().currentTime().set(8);
    captions.editor->captions().selectCaption(captions.captionID(0), std::nullopt, false, false);
    EXPECT_EQ(*captions.session.selectedCaptionID, captions.captionID(0));
    EXPECT_DOUBLE_EQ(*captions.editor->playback().currentTime(), 8);
    EXPECT_EQ(captions.selectionRequests(), 1);
    EXPECT_EQ(captions.revealRequests(), 0);
}

TEST(EditorViewModelCaptionSelection, SelectingACaptionEndsAnEntrancePreviewWhereItIs)
{
    CaptionEditor captions(helloWorldDocument(), { clipOver(0, 60) });
    auto& editor = *captions.editor;
    const auto arrow = shownDuring(arrowAnnotation(), 20, 25, editor.project->clips, VideoAnnotationTiming::Entrance::fade);
    editor.updateProject([&](Project& changed) { changed.annotations = { arrow }; });
    editor.annotations().previewVideoAnnotationMotion({ arrow.id });
    ASSERT_TRUE(editor.annotations().videoAnnotationMotionPreview()->has_value());

    editor.captions().selectCaption(captions.captionID(1), std::nullopt, true, false);

    EXPECT_FALSE(editor.annotations().videoAnnotationMotionPreview()->has_value());
    EXPECT_FALSE(*editor.playback().isPlaying());
    EXPECT_NEAR(*editor.playback().currentTime(), 1 + 1.0 / 30, 1e-9) << "the preview's start is not restored";
}

TEST(EditorViewModelCaptionSelection, TheCueIsTheGivenOneElseTheSelectedOneElseTheNearestFirstOnATie)
{
    struct Case {
        const char* name;
        double playhead;
        std::optional<std::size_t> alreadySelected;
        std::optional<std::size_t> given;
        std::size_t chosen;
    };
    const Case cases[] = {
        { "the given cue", 3, std::nullopt, 1, 1 },
        { "the cue already selected in the caption", 3, 1, std::nullopt, 1 },
        { "nearest the playhead", 4.5, std::nullopt, std::nullopt, 1 },
        { "as near to both: the first", 4, std::nullopt, std::nullopt, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptionEditor captions(splitCaptionDocument(), twoClips());
        const Uuid captionID = captions.captionID(0);
        const auto cues = captions.cuesOf(captionID);
        ASSERT_EQ(cues.size(), 2u);
        captions.editor->playback().currentTime().set(testCase.playhead);
        if (testCase.alreadySelected)
            captions.select(captionID, cues[*testCase.alreadySelected].id);

        captions.editor->captions().selectCaption(captionID,
            testCase.given ? std::optional(cues[*testCase.given].id) : std::nullopt, false, false);

        EXPECT_EQ(*captions.session.selectedCueID, cues[testCase.chosen].id);
    }
}

TEST(EditorViewModelCaptionSelection, AnUnknownCaptionOrCueChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void(CaptionEditor&)> select;
    };
    const Case cases[] = {
        { "an unknown cue", [](auto& c) {
             c.editor->captions().selectCaption(c.captionID(0), TranscriptCaptionCue::ID { c.recognitionID(), c.captionID(0), Uuid::random(), 0 }, true, true);
         } },
        { "an unknown caption", [](auto& c) { c.editor->captions().selectCaption(Uuid::random(), std::nullopt, true, true); } },
        { "a gate that fails", [](auto& c) {
             holdComposition(c);
             c.editor->captions().selectCaption(c.captionID(1), std::nullopt, true, true);
         } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptionEditor captions;
        const Uuid clipID = captions.editor->project->clips[0].id;
        captions.editor->timeline().selectedClipId().set(clipID);
        captions.editor->playback().currentTime().set(8);

        testCase.select(captions);

        EXPECT_EQ(*captions.session.selectedCaptionID, std::nullopt);
        EXPECT_EQ(*captions.session.selectedCueID, std::nullopt);
        EXPECT_EQ(captions.selectionRequests(), 0);
        EXPECT_EQ(*captions.editor->timeline().selectedClipId(), std::optional(clipID));
        EXPECT_DOUBLE_EQ(*captions.editor->playback().currentTime(), 8);
    }
}

TEST(EditorViewModelCaptionSelection, ACaptionWithNoCueIsSelectedWithoutSeeking)
{
    CaptionEditor captions(helloWorldDocument(), { clipOver(0, 0.5), clipOver(3, 12.5) });
    captions.editor->playback().currentTime().set(4);
    captions.editor->captions().selectCaption(captions.captionID(1), std::nullopt, true, false);
    EXPECT_EQ(*captions.session.selectedCaptionID, captions.captionID(1));
    EXPECT_EQ(*captions.session.selectedCueID, std::nullopt);
    EXPECT_DOUBLE_EQ(*captions.editor->playback().currentTime(), 4);
}

TEST(EditorViewModelCaptionSelection, RequestCountersWrapAtTheIntegerMaximum)
{
    CaptionEditor captions;
    captions.session.selectionRequestID.set(std::numeric_limits<std::int64_t>::max());
    captions.editor->captions().clearCaptionSelection();
    EXPECT_EQ(captions.selectionRequests(), std::numeric_limits<std::int64_t>::min());
}

TEST(EditorViewModelCaptionSelection, ClearingWaitsForTheCaptionInput)
{
    CaptionEditor captions;
    captions.select(captions.captionID(0), captions.cuesOf(captions.captionID(0))[0].id);
    holdComposition(captions);
    captions.editor->captions().clearCaptionSelection();
    EXPECT_EQ(*captions.session.selectedCaptionID, captions.captionID(0));
    EXPECT_EQ(captions.selectionRequests(), 0);

    captions.editor->captions().setCaptionCompositionHandler(captions.captionID(0), nullptr, false);
    captions.editor->captions().clearCaptionSelection();
    EXPECT_EQ(*captions.session.selectedCaptionID, std::nullopt);
    EXPECT_EQ(*captions.session.selectedCueID, std::nullopt);
    EXPECT_EQ(captions.selectionRequests(), 1);
}

TEST(EditorViewModelCaptionSelection, AClipEditMovesTheSelectionToTheCaptionsNearestCue)
{
    CaptionEditor captions(splitCaptionDocument(), twoClips());
    const Uuid captionID = captions.captionID(0);
    const auto cues = captions.cuesOf(captionID);
    captions.select(captionID, cues[1].id);
    captions.editor->playback().currentTime().set(3);

    // The second clip goes; the first cue is the caption's only one.
    captions.editor->updateProject([](Project& changed) { changed.clips.pop_back(); });
    EXPECT_EQ(*captions.session.selectedCueID, cues[0].id);
    EXPECT_EQ(*captions.session.selectedCaptionID, captionID);
    EXPECT_EQ(captions.selectionRequests(), 0);

    // All its audio cut away: the old cue stays selected.
    captions.editor->updateProject([](Project& changed) { changed.clips = { clipOver(0, 1) }; });
    EXPECT_EQ(*captions.session.selectedCueID, cues[0].id);
}

TEST(EditorViewModelCaptionSelection, EditingTextSelectsAndAsksForInputExceptWhileGenerating)
{
    for (const Phase phase : { Phase::idle, Phase::recognizing }) {
        SCOPED_TRACE(static_cast<int>(phase));
        CaptionEditor captions;
        captions.session.phase.set(phase);
        const Uuid captionID = captions.captionID(1);
        const auto cue = captions.cuesOf(captionID)[0].id;

        captions.editor->captions().editCaptionText(captionID, cue);

        const bool idle = phase == Phase::idle;
        EXPECT_EQ(*captions.session.selectedCueID, idle ? std::optional(cue) : std::nullopt);
        EXPECT_EQ(*captions.session.textEditingRequestID, idle ? 1 : 0);
        EXPECT_EQ(captions.revealRequests(), idle ? 1 : 0);
    }
}

TEST(EditorViewModelCaptionSelection, LeavingCaptionModeWaitsForTheInputAndAScreenshotNeverEntersIt)
{
    CaptionEditor captions;
    captions.editor->timeline().isSplitModeEnabled().set(true);
    captions.editor->captions().setCaptionEditingMode(true);
    EXPECT_TRUE(*captions.session.isCaptionMode);
    EXPECT_FALSE(*captions.editor->timeline().isSplitModeEnabled());

    holdComposition(captions);
    captions.editor->captions().setCaptionEditingMode(false);
    EXPECT_TRUE(*captions.session.isCaptionMode);
    captions.editor->captions().setCaptionCompositionHandler(captions.captionID(0), nullptr, false);
    captions.editor->captions().setCaptionEditingMode(false);
    EXPECT_FALSE(*captions.session.isCaptionMode);

    EditorSurroundings surroundings;
    const auto screenshot = surroundings.open(annotatedProject(*surroundings.preferences.defaults, MediaKind::screenshot));
    screenshot->timeline().isSplitModeEnabled().set(true);
    screenshot->captions().setCaptionEditingMode(true);
    EXPECT_FALSE(*screenshot->captions().transcriptSession().isCaptionMode);
    EXPECT_FALSE(*screenshot->timeline().isSplitModeEnabled());
}

TEST(EditorViewModelCaptionSelection, TheCompositionHandlerIsWithdrawnOnlyByItsOwnCaptionAndChangesAreAnnounced)
{
    CaptionEditor captions;
    int notifications = 0;
    const auto watch = captions.editor->objectWillChange().connect([&] { ++notifications; });
    const Uuid owner = captions.captionID(0);

    captions.editor->captions().setCaptionCompositionHandler(owner, [] { return true; }, true);
    EXPECT_TRUE(captions.session.hasMarkedCaptionText);
    EXPECT_EQ(notifications, 1);
    captions.editor->captions().setCaptionCompositionHandler(owner, [] { return true; }, true);
    EXPECT_EQ(notifications, 1) << "no change, no announcement";

    captions.editor->captions().setCaptionCompositionHandler(captions.captionID(1), nullptr, false);
    EXPECT_EQ(captions.session.compositionCaptionID, std::optional(owner));
    EXPECT_TRUE(captions.session.commitComposition);

    captions.editor->captions().setCaptionCompositionHandler(owner, nullptr, false);
    EXPECT_EQ(captions.session.compositionCaptionID, std::nullopt);
    EXPECT_FALSE(captions.session.commitComposition);
    EXPECT_FALSE(captions.session.hasMarkedCaptionText);
    EXPECT_EQ(notifications, 2);
}

TEST(EditorViewModelCaptionSelection, TheGateSettlesEveryInputAndANestedCallPassesAtOnce)
{
    CaptionEditor captions;
    auto& editor = *captions.editor;
    std::vector<std::string> order;
    bool nestedPassed = false;
    // The field's commit answers back into the gate, as a text field's end-of-editing does.
    editor.captions().setCaptionCompositionHandler(captions.captionID(0), [&] {
        order.push_back("composition");
        nestedPassed = editor.captions().finishCaptionInput();
        return true;
    }, true);
    ASSERT_TRUE(editor.captions().commitCaptionText(captions.captionID(0), captions.recognitionID(), "Hi"));
    captions.session.captionAppearanceBeforeEdit = editor.project->captionAppearance;
    editor.updateProject([](Project& changed) { changed.captionAppearance = CaptionAppearance(CaptionAppearance::Style::outline, 1, std::nullopt); });

    EXPECT_TRUE(editor.captions().finishCaptionInput());

    EXPECT_EQ(order, std::vector<std::string> { "composition" });
    EXPECT_TRUE(nestedPassed);
    EXPECT_FALSE(captions.session.isFinishingComposition);
    EXPECT_FALSE(captions.session.captionTextEdit);
    EXPECT_FALSE(captions.session.captionAppearanceBeforeEdit);
    EXPECT_EQ(captions.undoAll(), (std::vector<std::string> { "Caption Appearance", "Caption Text" }));
}

}
