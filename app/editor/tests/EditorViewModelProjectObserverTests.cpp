#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/tests/TranscriptGenerationTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"

#include <gtest/gtest.h>

namespace editorViewModelProjectObserverTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

TranscriptDocument documentWithText(const char* text)
{
    return TranscriptDocument(TranscriptRecognitionCandidate(testRecognition({ testSegment(text, 0, 1) })));
}

// An editor whose captions are being generated from its project's transcript, with a caption selected.
struct GeneratingEditor {
    EditorSurroundings surroundings;
    std::shared_ptr<EditorViewModel> editor;
    std::optional<TestGeneration> generation;

    explicit GeneratingEditor(bool generating = true)
    {
        Project project = makeProject(*surroundings.preferences.defaults);
        project.transcript = documentWithText("Hello");
        editor = surroundings.open(project);
        if (generating) {
            generation.emplace(editor->captions().transcriptSession(), surroundings.executor);
            editor->captions().transcriptGenerationTicket() = TranscriptGenerationTicket { Uuid::random(), testSource(),
                project.sourceVideoURL, { timeRange(0, 1) }, project.transcript, false };
        }
        editor->captions().transcriptSession().selectedCaptionID.set(Uuid::random());
    }

    bool continues() const
    {
        return editor->captions().transcriptGenerationTicket().has_value() && !generation->stopRequested()
            && *editor->captions().transcriptSession().phase != TranscriptEditorSession::Phase::cancelling;
    }
    bool selectionKept() const { return editor->captions().transcriptSession().selectedCaptionID->has_value(); }
};

}

TEST(EditorViewModelProjectObserver, AGenerationGoesOnOnlyWhileItsSourceAndTranscriptStillHold)
{
    struct Case {
        const char* name;
        std::function<void(Project&, EditorViewModel&)> change;
        bool continues;
        // The caption session hears of a new source (its selection goes) only when the source changed.
        bool sourceChanged;
    };
    const Case cases[] = {
        { "the same project again", [](Project&, EditorViewModel&) { }, true, false },
        { "another look", [](Project& project, EditorViewModel&) { project.look.canvasScale = 0.5; }, true, false },
        { "the source moved by a save",
            [](Project& project, EditorViewModel& editor) {
                project.sourceVideoURL = Url::fileUrl("/home/me/Projects/Demo.kestrovane/source.mov");
                editor.captions().rebaseProjectSourceURLAfterSave(project.sourceVideoURL);
            },
            true, false },
        { "another source video",
            [](Project& project, EditorViewModel&) { project.sourceVideoURL = Url::fileUrl("/home/me/Videos/Other.mov"); }, false,
            true },
        { "another project", [](Project& project, EditorViewModel&) { project.id = Uuid::random(); }, false, true },
        { "a transcript the generation cannot be staged onto",
            [](Project& project, EditorViewModel&) {
                project.transcript->replaceCaption(project.transcript->captions()[0].replacingText("Howdy"));
            },
            false, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        GeneratingEditor generating;
        auto& editor = *generating.editor;
        Project changed = *editor.project;
        testCase.change(changed, editor);

        editor.project.set(changed);

        EXPECT_EQ(generating.continues(), testCase.continues);
        EXPECT_EQ(generating.selectionKept(), !testCase.sourceChanged);
        if (!testCase.continues) {
            EXPECT_FALSE(editor.captions().transcriptGenerationTicket().has_value());
            EXPECT_TRUE(generating.generation->stopRequested());
            EXPECT_EQ(generating.generation->completion->cancellation, TranscriptGenerationCancellation::sourceChanged);
            EXPECT_EQ(editor.captions().transcriptSession().pendingCancellationMessage, "Stopped because the project changed.");
        }
    }
}

TEST(EditorViewModelProjectObserver, WithoutAGenerationOnlyANewSourceOrRecognitionResetsTheCaptionSelection)
{
    struct Case {
        const char* name;
        std::function<void(Project&)> change;
        bool selectionKept;
    };
    const Case cases[] = {
        { "an edit of the look", [](Project& project) { project.volume = 0.2; }, true },
        { "another project", [](Project& project) { project.id = Uuid::random(); }, false },
        { "a new recognition", [](Project& project) { project.transcript = documentWithText("Hello"); }, false },
        { "the transcript removed", [](Project& project) { project.transcript.reset(); }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        GeneratingEditor idle(false);
        Project changed = *idle.editor->project;
        testCase.change(changed);

        idle.editor->project.set(changed);

        EXPECT_EQ(idle.selectionKept(), testCase.selectionKept);
        EXPECT_FALSE(idle.editor->captions().transcriptSession().pendingCancellationMessage.has_value());
    }
}

TEST(EditorViewModelProjectObserver, TheLastDeviceFrameFollowsTheFrameOnScreenAndOutlivesSwitchingItOff)
{
    EditorSurroundings surroundings;
    const auto editor = surroundings.open();
    Project framed = *editor->project;
    framed.look.deviceFrameStyle = DeviceFrameStyle::iPad;
    framed.look.deviceFrameColorway = DeviceFrameColorway::silver;
    framed.look.deviceFrameOrientation = DeviceFrameOrientation::landscape;
    editor->project.set(framed);

    Project unframed = framed;
    unframed.look.deviceFrameStyle = DeviceFrameStyle::none;
    editor->project.set(unframed);

    EXPECT_EQ(editor->look().lastDeviceFrameStyle(), DeviceFrameStyle::iPad);
    EXPECT_EQ(editor->look().lastDeviceFrameColorway(), DeviceFrameColorway::silver);
    EXPECT_EQ(editor->look().lastDeviceFrameOrientation(), DeviceFrameOrientation::landscape);
}

TEST(EditorViewModelProjectObserver, RecalculatingTheTimelineAssignsTheProjectOnce)
{
    for (const bool withClips : { true, false }) {
        SCOPED_TRACE(withClips ? "with clips" : "without clips");
        EditorSurroundings surroundings;
        const auto editor = surroundings.open();
        Project edited = *editor->project;
        edited.clips = withClips ? std::vector<Clip> { clipOver(0, 2), clipOver(5, 6, 2) } : std::vector<Clip> {};
        editor->project.set(edited);
        int assignments = 0;
        const auto counting = editor->project.changes().connect([&](const Project&) { ++assignments; });

        editor->timeline().recalculateTimelinePositions();

        EXPECT_EQ(assignments, 1);
        if (withClips) {
            EXPECT_EQ(editor->project->clips[1].startTime, 2);
            EXPECT_EQ(editor->project->clips[1].endTime, 3);
        }
    }
}

}
