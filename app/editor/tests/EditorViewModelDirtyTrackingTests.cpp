#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/tests/TranscriptGenerationTestSupport.h"
#include "app/editor/tools/AnnotationToolDefaults.h"
#include "app/storage/drafts/EditDraftStore.h"
#include "app/storage/drafts/EditDraftTimer.h"
#include "app/storage/package/ProjectSaveInputLeaseHandoff.h"
#include "tests/support/TemporaryDirectory.h"
#include "app/editor/export/EditorExports.h"

#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

namespace editorViewModelDirtyTrackingTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Assignment = std::function<void(EditorViewModel&)>;

struct AssignmentCase {
    const char* name;
    Assignment assign;
};

// Each tracked property assigned the value it already holds.
std::vector<AssignmentCase> trackedAssignments()
{
    return {
        { "project", [](EditorViewModel& editor) { editor.project.set(*editor.project); } },
        { "mosaicRegions", [](EditorViewModel& editor) { editor.annotations().mosaicRegions().set(*editor.annotations().mosaicRegions()); } },
        { "mosaicBlockSize", [](EditorViewModel& editor) { editor.annotations().mosaicBlockSize().set(*editor.annotations().mosaicBlockSize()); } },
        { "mosaicStyle", [](EditorViewModel& editor) { editor.annotations().mosaicStyle().set(*editor.annotations().mosaicStyle()); } },
        { "textColor", [](EditorViewModel& editor) { editor.toolDefaults().textColor().set(*editor.toolDefaults().textColor()); } },
        { "numberColor", [](EditorViewModel& editor) { editor.toolDefaults().numberColor().set(*editor.toolDefaults().numberColor()); } },
        { "arrowColor", [](EditorViewModel& editor) { editor.toolDefaults().arrowColor().set(*editor.toolDefaults().arrowColor()); } },
        { "rectangleColor", [](EditorViewModel& editor) { editor.toolDefaults().rectangleColor().set(*editor.toolDefaults().rectangleColor()); } },
        { "ellipseColor", [](EditorViewModel& editor) { editor.toolDefaults().ellipseColor().set(*editor.toolDefaults().ellipseColor()); } },
        { "lineColor", [](EditorViewModel& editor) { editor.toolDefaults().lineColor().set(*editor.toolDefaults().lineColor()); } },
        { "freehandColor", [](EditorViewModel& editor) { editor.toolDefaults().freehandColor().set(*editor.toolDefaults().freehandColor()); } },
        { "arrowLineWidth", [](EditorViewModel& editor) { editor.toolDefaults().arrowLineWidth().set(*editor.toolDefaults().arrowLineWidth()); } },
        { "rectangleLineWidth", [](EditorViewModel& editor) { editor.toolDefaults().rectangleLineWidth().set(*editor.toolDefaults().rectangleLineWidth()); } },
        { "ellipseLineWidth", [](EditorViewModel& editor) { editor.toolDefaults().ellipseLineWidth().set(*editor.toolDefaults().ellipseLineWidth()); } },
        { "lineLineWidth", [](EditorViewModel& editor) { editor.toolDefaults().lineLineWidth().set(*editor.toolDefaults().lineLineWidth()); } },
        { "freehandLineWidth", [](EditorViewModel& editor) { editor.toolDefaults().freehandLineWidth().set(*editor.toolDefaults().freehandLineWidth()); } },
        { "annotationFontSize", [](EditorViewModel& editor) { editor.toolDefaults().annotationFontSize().set(*editor.toolDefaults().annotationFontSize()); } },
        { "annotationNumberSize", [](EditorViewModel& editor) { editor.toolDefaults().annotationNumberSize().set(*editor.toolDefaults().annotationNumberSize()); } },
        { "annotationTextBackground",
            [](EditorViewModel& editor) { editor.toolDefaults().annotationTextBackground().set(*editor.toolDefaults().annotationTextBackground()); } },
        { "exportFilename", [](EditorViewModel& editor) { editor.exports().exportFilename().set(*editor.exports().exportFilename()); } },
    };
}

std::shared_ptr<EditorViewModel> openSettled(EditorSurroundings& surroundings, Project project)
{
    auto editor = surroundings.open(std::move(project));
    surroundings.executor.runUntilIdle();
    return editor;
}

std::shared_ptr<EditorViewModel> openSettled(EditorSurroundings& surroundings)
{
    return openSettled(surroundings, makeProject(*surroundings.preferences.defaults));
}

const RGBAColor green { 0, 1, 0, 1 };
const RGBAColor blue { 0, 0, 1, 1 };

}

TEST(EditorViewModelDirtyTracking, NothingBeforeTheNextTurnOfTheMainLoopCounts)
{
    EditorSurroundings surroundings;
    const auto editor = surroundings.open();
    for (const auto& assignment : trackedAssignments())
        assignment.assign(*editor);
    EXPECT_FALSE(*editor->needsSave);
    EXPECT_EQ(editor->dirtyGeneration, 0u);

    surroundings.executor.runUntilIdle();
    EXPECT_FALSE(*editor->needsSave);
    editor->toolDefaults().textColor().set(green);
    EXPECT_TRUE(*editor->needsSave);
    EXPECT_EQ(editor->dirtyGeneration, 1u);
}

TEST(EditorViewModelDirtyTracking, EveryTrackedAssignmentCountsEvenOfAnEqualValue)
{
    for (const auto& assignment : trackedAssignments()) {
        SCOPED_TRACE(assignment.name);
        EditorSurroundings surroundings;
        const auto editor = openSettled(surroundings);

        assignment.assign(*editor);

        EXPECT_TRUE(*editor->needsSave);
        EXPECT_GE(editor->dirtyGeneration, 1u);
        const auto before = editor->dirtyGeneration;
        assignment.assign(*editor);
        EXPECT_GT(editor->dirtyGeneration, before);
    }
}

TEST(EditorViewModelDirtyTracking, TheMarkIsMadeInsideTheAssignment)
{
    EditorSurroundings surroundings;
    const auto editor = openSettled(surroundings);
    // A subscriber that comes after the editor's own sees the mark already made.
    std::optional<bool> dirtyWhenObserved;
    const auto laterSubscriber
        = editor->exports().exportFilename().changes().connect([&](const std::string&) { dirtyWhenObserved = *editor->needsSave; });

    editor->exports().exportFilename().set("Quarterly");

    EXPECT_EQ(dirtyWhenObserved, true);
}

TEST(EditorViewModelDirtyTracking, UntrackedStateLeavesTheEditorClean)
{
    const std::vector<AssignmentCase> cases {
        { "source image", [](EditorViewModel& editor) { editor.sourceImage.set(std::make_shared<const QImage>(4, 4, QImage::Format_ARGB32_Premultiplied)); } },
        { "annotation selection", [](EditorViewModel& editor) { editor.annotations().selectedAnnotationId().set(Uuid::random()); } },
        { "clip selection", [](EditorViewModel& editor) { editor.timeline().selectedClipId().set(Uuid::random()); } },
        { "playhead", [](EditorViewModel& editor) { editor.playback().currentTime().set(3); } },
        { "playing", [](EditorViewModel& editor) { editor.playback().isPlaying().set(true); } },
        { "tool", [](EditorViewModel& editor) { editor.activeDrawTool.set(DrawTool::arrow); } },
        { "export format", [](EditorViewModel& editor) { editor.exports().exportFormat().set(ExportFormat::gif); } },
        { "package location", [](EditorViewModel& editor) { editor.projectFileURL.set(Url::fileUrl("/tmp/Demo.kestrovane")); } },
        { "edited screenshot flag", [](EditorViewModel& editor) { editor.screenshotImageModified = true; } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = openSettled(surroundings);
        testCase.assign(*editor);
        EXPECT_FALSE(*editor->needsSave);
        EXPECT_EQ(editor->dirtyGeneration, 0u);
    }
}

TEST(EditorViewModelDirtyTracking, SuppressedChangesDoNotCountButAMarkAlwaysDoes)
{
    EditorSurroundings surroundings;
    const auto editor = openSettled(surroundings);
    editor->suppressDirtyTracking = true;
    editor->toolDefaults().textColor().set(green);
    EXPECT_FALSE(*editor->needsSave);
    EXPECT_EQ(editor->dirtyGeneration, 0u);

    editor->markDirty();
    EXPECT_TRUE(*editor->needsSave);
    EXPECT_EQ(editor->dirtyGeneration, 1u);
}

TEST(EditorViewModelDirtyTracking, TheGenerationWraps)
{
    EditorSurroundings surroundings;
    const auto editor = openSettled(surroundings);
    editor->dirtyGeneration = std::numeric_limits<std::uint64_t>::max();
    editor->markDirty();
    EXPECT_EQ(editor->dirtyGeneration, 0u);
    EXPECT_TRUE(editor->editDraftHasUnsavedEdits());
}

TEST(EditorViewModelDirtyTracking, TheDraftAutosaverFollowsThisEditor)
{
    EditorSurroundings surroundings;
    const Uuid session = Uuid::random();
    const auto editor = surroundings.open(makeProject(*surroundings.preferences.defaults), true, false, session);
    EXPECT_EQ(editor->editDraftAutosaver()->sessionID(), session);
    EXPECT_EQ(editor->editDraftSessionID(), session);
}

TEST(EditorViewModelDirtyTracking, ATrackedChangeArmsTheDraftTimer)
{
    EditorSurroundings surroundings;
    TemporaryDirectory drafts;
    const EditDraftAutosaver::Environment environment {
        [&] { return surroundings.clock.wallNow(); },
        [&](double delay, std::function<void()> action) { return EditDraftTimer::after(surroundings.executor, delay, std::move(action)); },
        [] { return true; },
        [&] { return EditDraftStore(drafts / "Drafts", EditDraftLimits::production(), nullptr, surroundings.preferences.defaults); },
        [](const Url&) { return false; },
        [](std::vector<std::string>) { },
        [](const Url&, const EditDraftOpenedBundleStamp&) { return std::optional<EditDraftAutosaver::Snapshot> {}; },
    };
    auto services = surroundings.services();
    services.makeDraftAutosaver = [&] {
        return EditDraftAutosaver::create(environment, { &surroundings.executor, [](std::function<void()>) { } });
    };
    const auto editor = EditorViewModel::make(makeProject(*surroundings.preferences.defaults), surroundings.saveQueueID,
        std::nullopt, false, false, true, services);
    editor->exports().exportFilename().set("Before tracking");
    surroundings.executor.runUntilIdle();
    EXPECT_FALSE(editor->editDraftAutosaver()->timerFireAt());

    editor->exports().exportFilename().set("Tracked");

    EXPECT_TRUE(editor->editDraftAutosaver()->timerFireAt());
    EditDraftAutosaver::discard(editor->editorSessionID, environment);
}

TEST(EditorViewModelDirtyTracking, AnEditedScreenshotIsTheDraftStill)
{
    struct Case {
        const char* name;
        MediaKind kind;
        bool modified;
        bool expectsStill;
    };
    const std::vector<Case> cases {
        { "edited screenshot", MediaKind::screenshot, true, true },
        { "unedited screenshot", MediaKind::screenshot, false, false },
        { "video", MediaKind::video, true, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        Project project = makeProject(*surroundings.preferences.defaults);
        project.mediaKind = testCase.kind;
        const auto editor = openSettled(surroundings, project);
        QImage image(6, 3, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        editor->sourceImage.set(std::make_shared<const QImage>(image));
        editor->screenshotImageModified = testCase.modified;

        const auto still = editor->editDraftEditedStill();
        ASSERT_EQ(still.has_value(), testCase.expectsStill);
        if (still)
            EXPECT_EQ(still->cacheKey(), (*editor->sourceImage)->cacheKey());
    }
}

TEST(EditorViewModelDirtyTracking, ACapturedDocumentHoldsTheEditorsStateAtTheReadersVersion)
{
    EditorSurroundings surroundings;
    const auto editor = openSettled(surroundings);
    editor->annotations().mosaicRegions().set({ { 0.1, 0.2, 0.3, 0.4 } });
    editor->annotations().mosaicStyle().set(MosaicStyle::blur);
    editor->toolDefaults().numberColor().set(blue);
    editor->toolDefaults().ellipseLineWidth().set(0.02);
    editor->exports().exportFilename().set("Quarterly");
    editor->screenshotImageModified = true;
    const auto needsSave = *editor->needsSave;
    const auto generation = editor->dirtyGeneration;

    const ProjectDocument document = editor->captureDocumentSnapshot();

    EXPECT_EQ(document.formatVersion, ProjectDocument::requiredReaderVersion(*editor->project));
    EXPECT_EQ(document.minReaderVersion, document.formatVersion);
    EXPECT_EQ(document.videoAnnotationTimingRevision, 2);
    EXPECT_FALSE(document.openedVersion);
    EXPECT_EQ(Project::encode(document.project), Project::encode(*editor->project));
    EXPECT_EQ(document.editorState.mosaicRegions, (std::vector<CodableRect> { { 0.1, 0.2, 0.3, 0.4 } }));
    EXPECT_EQ(document.editorState.mosaicStyle, MosaicStyle::blur);
    EXPECT_EQ(document.editorState.numberColor, blue);
    EXPECT_EQ(document.editorState.ellipseLineWidth, 0.02);
    EXPECT_EQ(document.editorState.exportFilename, "Quarterly");
    EXPECT_TRUE(document.editorState.screenshotImageModified);
    EXPECT_EQ(*editor->needsSave, needsSave);
    EXPECT_EQ(editor->dirtyGeneration, generation);
}

TEST(EditorViewModelDirtyTracking, ApplyingADocumentTakesItsStateWithoutMarkingAChange)
{
    EditorSurroundings surroundings;
    const auto source = openSettled(surroundings);
    source->annotations().mosaicRegions().set({ { 0.5, 0.5, 0.25, 0.25 } });
    source->annotations().mosaicBlockSize().set(20);
    source->toolDefaults().arrowColor().set(green);
    source->toolDefaults().freehandLineWidth().set(0.03);
    source->toolDefaults().annotationTextBackground().set(false);
    source->exports().exportFilename().set("Walkthrough");
    const ProjectDocument document = source->captureDocumentSnapshot();

    const auto editor = surroundings.open();
    surroundings.executor.runUntilIdle();
    editor->suppressDirtyTracking = true;
    editor->applyDocumentSnapshot(document);

    EXPECT_FALSE(*editor->needsSave);
    EXPECT_EQ(editor->dirtyGeneration, 0u);
    EXPECT_EQ(ProjectDocument::encode(editor->captureDocumentSnapshot()), ProjectDocument::encode(document));
    EXPECT_EQ(editor->project->videoMosaicBlockSize, 20);
    // Tracking is on afterwards, whatever it was before.
    EXPECT_FALSE(editor->suppressDirtyTracking);
    editor->toolDefaults().arrowColor().set(blue);
    EXPECT_TRUE(*editor->needsSave);
}

TEST(EditorViewModelDirtyTracking, ADocumentWithoutANumberColourKeepsTheEditors)
{
    EditorSurroundings surroundings;
    const auto editor = openSettled(surroundings);
    editor->toolDefaults().numberColor().set(green);
    ProjectDocument document = editor->captureDocumentSnapshot();
    document.editorState.numberColor.reset();
    document.editorState.textColor = blue;

    editor->applyDocumentSnapshot(document);

    EXPECT_EQ(*editor->toolDefaults().numberColor(), green);
    EXPECT_EQ(*editor->toolDefaults().textColor(), blue);
    EXPECT_EQ(editor->captureDocumentSnapshot().editorState.numberColor, green);
}

TEST(EditorViewModelDirtyTracking, UnrecognisedEditorStateValuesComeBackUnchanged)
{
    EditorSurroundings surroundings;
    const auto editor = openSettled(surroundings);
    ProjectDocument document = editor->captureDocumentSnapshot();
    document.project.unknownFields.editorStateRawValues["mosaicStyle"] = { "crystal", "pixelate", std::nullopt };
    document.editorState.unknownRawValues = document.project.unknownFields.editorStateRawValues;
    const auto decoded = ProjectDocument::decode(ProjectDocument::encode(document), {}, *surroundings.preferences.defaults);
    ASSERT_FALSE(decoded.editorState.unknownRawValues.empty());

    editor->applyDocumentSnapshot(decoded);
    const ProjectDocument captured = editor->captureDocumentSnapshot();

    EXPECT_EQ(captured.editorState.unknownRawValues, decoded.editorState.unknownRawValues);
    EXPECT_EQ(captured.project.unknownFields.editorStateRawValues, decoded.editorState.unknownRawValues);
    EXPECT_EQ(ProjectDocument::encode(captured)["editorState"]["mosaicStyle"], "crystal");
}

TEST(EditorViewModelDirtyTracking, ApplyingADocumentStopsCaptionGenerationAndForgetsTheRemappedCursor)
{
    EditorSurroundings surroundings;
    Project project = makeProject(*surroundings.preferences.defaults);
    project.cursorRecording = CursorRecording(60, { 1920, 1080 }, { 1920, 1080 }, 1080,
        { { .timestamp = 0, .x = 0.2, .y = 0.5 }, { .timestamp = 1, .x = 0.8, .y = 0.5 } });
    const auto editor = openSettled(surroundings, std::move(project));
    TestGeneration generation(editor->captions().transcriptSession(), surroundings.executor);
    editor->crop().zoomPlanningCursorRecording(Rect { 0.5, 0, 0.5, 0.5 });
    ASSERT_TRUE(editor->crop().cachedCropRemappedCursorRecording());

    editor->applyDocumentSnapshot(editor->captureDocumentSnapshot());

    EXPECT_TRUE(generation.stopRequested());
    EXPECT_EQ(generation.completion->cancellation, TranscriptGenerationCancellation::user);
    EXPECT_FALSE(editor->captions().transcriptGenerationTicket());
    EXPECT_FALSE(editor->crop().cachedCropRemappedCursorRecording());
}

TEST(EditorViewModelDirtyTracking, ASaveRequestCarriesTheGenerationOfTheEditsItCommitted)
{
    EditorSurroundings surroundings;
    Project project = makeProject(*surroundings.preferences.defaults);
    project.clips = { clipOver(0, 6), clipOver(6, 12) };
    const auto editor = openSettled(surroundings, project);
    QImage image(2, 2, QImage::Format_ARGB32_Premultiplied);
    editor->sourceImage.set(std::make_shared<const QImage>(image));
    editor->timeline().setTrimSnapshot(editor->timeline().captureClipsSnapshot());
    editor->timeline().trimClipEnd(editor->project->clips.front().id, 4);
    const auto generationDuringDrag = editor->dirtyGeneration;

    const ProjectSaveRequestSnapshot request = editor->captureProjectSaveRequestSnapshot();

    EXPECT_FALSE(editor->timeline().trimSnapshot());
    EXPECT_GT(editor->dirtyGeneration, generationDuringDrag);
    EXPECT_EQ(request.dirtyGeneration, editor->dirtyGeneration);
    EXPECT_EQ(ProjectDocument::encode(request.document), ProjectDocument::encode(editor->captureDocumentSnapshot()));
    EXPECT_EQ(request.sourceImage, *editor->sourceImage);
    EXPECT_EQ(request.inputSpecs, ProjectSaveInputLeaseHandoff::inputSpecs(editor->project.get(), surroundings.saveQueueID));
    request.releaseBundleAssetReadLeases();
}

}
