#include "app/editor/EditorViewModel.h"
#include "app/editor/saving/EditorSaving.h"
#include "app/editor/EditorViewModelServices.h"
#include "app/editor/zoom/EditorZoom.h"

#include "app/editor/core/EditorLogs.h"
#include "app/editor/core/EditorTaskResumption.h"
#include "app/zoom/ZoomAnalyzerConfig.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/log/Log.h"
#include "platform/text/FixedPointText.h"
#include "platform/text/Localizer.h"

#include <string>

namespace kestrovane {

namespace {

using Slot = EditorTaskStore::Slot;

constexpr double quickPassDelay = 0.35;
constexpr double playerPollInterval = 0.05;
constexpr int maximumPlayerPolls = 80;

std::string elapsedText(double seconds)
{
    return fixedPointText(seconds, 3) + "s";
}

// What the first analysis takes from the project once, when its quick pass is scheduled; the
// refinement works on the same values, so both passes describe the same project.
struct InitialAutoZoomInputs {
    Uuid projectID;
    Url sourceVideoURL;
    PreviewStructureSignature structureSignature;
    std::shared_ptr<const CursorRecording> recording;
    ZoomAnalyzer::Config config;
};
using InitialAutoZoomInputsRef = std::shared_ptr<const InitialAutoZoomInputs>;

// Answers whether the spans were applied; a refused result changes nothing and logs nothing. The checks
// admit only an empty list (quick pass) or exactly the quick spans (refinement), so no span the user
// made is ever replaced.
bool applyInitialAutoZoomSpans(EditorViewModel& editor, const std::vector<ZoomSpan>& spans, const InitialAutoZoomInputs& inputs,
    const std::optional<std::vector<ZoomSpan>>& expectedCurrentSpans, std::string_view phase, double elapsed)
{
    const auto& project = editor.project;
    if (project->id != inputs.projectID || project->sourceVideoURL != inputs.sourceVideoURL
        || PreviewStructureSignature(*project) != inputs.structureSignature)
        return false;
    if (!expectedCurrentSpans) {
        // A quick pass that ran on this very project counts as the first analysis, whatever it finds.
        editor.markInitialAutoZoomAnalysisCompletedIfNeeded();
        if (project->autoZoomEnabled || !project->zoomSpans.empty())
            return false;
    } else if (!project->autoZoomEnabled || project->zoomSpans != *expectedCurrentSpans) {
        return false;
    }
    if (spans.empty()) {
        EditorLogs::editor().info("autoZoom " + std::string(phase) + " finished spans=0 elapsed=" + elapsedText(elapsed));
        return false;
    }

    std::vector<ZoomSpan> previousSpans = project->zoomSpans;
    const bool previousAutoZoomEnabled = project->autoZoomEnabled;
    // The two assignments are one change of the document, marked once below.
    editor.saving().withoutDirtyTracking([&] { editor.zoom().writeAutoZoomSpans(spans, true); });
    editor.saving().markDirty();
    const auto replan = [](EditorViewModel& editor) {
        if (editor.project->mediaKind == MediaKind::video)
            ++editor.previewRenderRevision;
    };
    replan(editor);
    // The completion mark is not part of the step: undoing the spans must not bring the analysis back.
    editor.registerUndoRedo(Localizer::shared().localizedString("Auto Zoom"),
        [previousSpans = std::move(previousSpans), previousAutoZoomEnabled, replan](EditorViewModel& editor) {
            editor.zoom().writeAutoZoomSpans(previousSpans, previousAutoZoomEnabled);
            replan(editor);
        },
        [spans, replan](EditorViewModel& editor) {
            editor.zoom().writeAutoZoomSpans(spans, true);
            replan(editor);
        });
    EditorLogs::editor().info("autoZoom " + std::string(phase) + " applied spans=" + std::to_string(spans.size()) + " elapsed="
        + elapsedText(elapsed));
    return true;
}

// The refinement needs the video, so it waits for the player to have loaded it: polled every 50 ms, at
// most 80 times. A closed editor has cancelled the task already and needs no further polls.
void awaitPlayerForInitialAutoZoomRefinement(const std::weak_ptr<EditorViewModel>& weakEditor, EditorTaskStore::Started task,
    const InitialAutoZoomInputsRef& inputs, const std::shared_ptr<const std::vector<ZoomSpan>>& baselineSpans, int sleeps)
{
    auto editor = weakEditor.lock();
    if (!editor)
        return;
    const bool isReady = *editor->isPlayerReady;
    if (!isReady && sleeps < maximumPlayerPolls && !task.stopToken.stop_requested()) {
        editor->services().mainExecutor->postAfter(playerPollInterval, [weakEditor, task, inputs, baselineSpans, sleeps] {
            awaitPlayerForInitialAutoZoomRefinement(weakEditor, task, inputs, baselineSpans, sleeps + 1);
        });
        return;
    }
    if (task.stopToken.stop_requested())
        return;
    if (!isReady) {
        editor->backgroundTaskStore().finish(task.token);
        return;
    }
    EditorLogs::editor().info("autoZoom refinement start samples=" + std::to_string(inputs->recording->samples().size()));
    const auto& services = editor->services();
    runAutoZoomAnalysisPass(*services.mainExecutor, services.runInBackground,
        { "refinement", inputs->recording, inputs->sourceVideoURL, inputs->config, services.analyzeAutoZoom, task.stopToken },
        [weakEditor, task, inputs, baselineSpans](std::vector<ZoomSpan> spans, double elapsed) {
            auto editor = weakEditor.lock();
            if (!editor)
                return;
            if (!task.stopToken.stop_requested() && spans != *baselineSpans)
                applyInitialAutoZoomSpans(*editor, spans, *inputs, *baselineSpans, "refinement", elapsed);
            editor->backgroundTaskStore().finish(task.token);
        });
}

void scheduleInitialAutoZoomRefinementIfNeeded(EditorViewModel& editor, const InitialAutoZoomInputsRef& inputs,
    std::vector<ZoomSpan> baselineSpans)
{
    auto& store = editor.backgroundTaskStore();
    store.cancel(Slot::autoZoomRefinement);
    const auto task = store.start(Slot::autoZoomRefinement);
    editor.services().mainExecutor->post([weakEditor = editor.weak_from_this(), task, inputs,
                                             baseline = std::make_shared<const std::vector<ZoomSpan>>(std::move(baselineSpans))] {
        awaitPlayerForInitialAutoZoomRefinement(weakEditor, task, inputs, baseline, 0);
    });
}

void runInitialAutoZoomQuickPass(const std::weak_ptr<EditorViewModel>& weakEditor, EditorTaskStore::Started task,
    const InitialAutoZoomInputsRef& inputs)
{
    auto editor = resumeEditorTask(weakEditor, task);
    if (!editor)
        return;
    EditorLogs::editor().info("autoZoom quick start samples=" + std::to_string(inputs->recording->samples().size()) + " deferred=350ms");
    const auto& services = editor->services();
    runAutoZoomAnalysisPass(*services.mainExecutor, services.runInBackground,
        { "quick", inputs->recording, std::nullopt, inputs->config, services.analyzeAutoZoom, task.stopToken },
        [weakEditor, task, inputs](std::vector<ZoomSpan> spans, double elapsed) {
            auto editor = weakEditor.lock();
            if (!editor)
                return;
            if (!task.stopToken.stop_requested()) {
                const bool applied = applyInitialAutoZoomSpans(*editor, spans, *inputs, std::nullopt, "quick", elapsed);
                if (applied && !spans.empty())
                    scheduleInitialAutoZoomRefinementIfNeeded(*editor, inputs, std::move(spans));
            }
            editor->backgroundTaskStore().finish(task.token);
        });
}

}

void EditorViewModel::scheduleInitialAutoZoomAnalysisIfNeeded()
{
    const Project& current = *project;
    if (current.mediaKind != MediaKind::video || current.hasCompletedInitialAutoZoomAnalysis || !current.zoomSpans.empty()
        || !current.cursorRecording || current.cursorRecording->samples().empty())
        return;
    auto inputs = std::make_shared<const InitialAutoZoomInputs>(InitialAutoZoomInputs {
        .projectID = current.id,
        .sourceVideoURL = current.sourceVideoURL,
        .structureSignature = PreviewStructureSignature(current),
        .recording = std::make_shared<const CursorRecording>(*current.cursorRecording),
        .config = ZoomAnalyzer::runtimeConfig(current.zoomDefaultLevel, current.zoomAssistAmount, *m_services->userDefaults),
    });
    auto& store = backgroundTaskStore();
    store.cancel(Slot::autoZoomAnalysis);
    const auto task = store.start(Slot::autoZoomAnalysis);
    m_services->mainExecutor->postAfter(quickPassDelay, [weakEditor = weak_from_this(), task, inputs = std::move(inputs)] {
        runInitialAutoZoomQuickPass(weakEditor, task, inputs);
    });
}

void EditorViewModel::markInitialAutoZoomAnalysisCompletedIfNeeded()
{
    if (project->hasCompletedInitialAutoZoomAnalysis)
        return;
    updateProject([](Project& changed) { changed.hasCompletedInitialAutoZoomAnalysis = true; });
    m_saving->markDirty();
}

}
