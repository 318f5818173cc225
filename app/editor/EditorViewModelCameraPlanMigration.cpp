#include "app/editor/EditorViewModel.h"
#include "app/editor/saving/EditorSaving.h"
#include "app/editor/EditorViewModelServices.h"

#include "app/editor/core/EditorLogs.h"
#include "app/editor/core/EditorTaskResumption.h"
#include "app/model/project/AppPreferences.h"
#include "app/zoom/ZoomAnalyzerFollowStitching.h"
#include "app/zoom/ZoomSpanCameraPlanner.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"
#include "platform/text/FixedPointText.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>

namespace kestrovane {

namespace {

using Slot = EditorTaskStore::Slot;

// What the migration takes from the project when it is scheduled; its result applies only while the
// project still is what these describe.
struct CameraPlanMigrationInputs {
    Uuid projectID;
    Url sourceVideoURL;
    PreviewStructureSignature structureSignature;
    CursorRecording recording;
    std::vector<ZoomSpan> spans;
};

// A result for spans the user has changed since is never applied over the change; while stale spans
// remain, the current spans are migrated afresh.
void applyMigratedCameraPlanSpans(EditorViewModel& editor, const std::vector<ZoomSpan>& migrated, const CameraPlanMigrationInputs& inputs,
    double elapsed)
{
    const Project& current = *editor.project;
    if (current.id != inputs.projectID || current.sourceVideoURL != inputs.sourceVideoURL
        || PreviewStructureSignature(current) != inputs.structureSignature)
        return;
    const std::vector<ZoomSpan>& expectedCurrentSpans = inputs.spans;
    if (current.zoomSpans != expectedCurrentSpans) {
        if (ZoomSpanCameraPlanner::containsStaleFollowPath(current.zoomSpans))
            editor.migrateStaleCameraPlansIfNeeded();
        return;
    }
    if (migrated == expectedCurrentSpans)
        return;
    editor.saving().withoutDirtyTracking([&] { editor.updateProject([&](Project& changed) { changed.zoomSpans = migrated; }); });
    if (editor.project->mediaKind == MediaKind::video)
        ++editor.previewRenderRevision;
    const std::size_t compared = std::min(migrated.size(), expectedCurrentSpans.size());
    const auto changed = std::inner_product(migrated.begin(), migrated.begin() + static_cast<std::ptrdiff_t>(compared),
        expectedCurrentSpans.begin(), std::size_t { 0 }, std::plus<>(), std::not_equal_to<>());
    EditorLogs::editor().info("cameraPlan migration applied spans=" + std::to_string(changed) + " of=" + std::to_string(migrated.size())
        + " elapsed=" + fixedPointText(elapsed, 3) + "s");
}

// Re-planned on a worker, applied on the main thread only to the project the inputs were taken from.
void runCameraPlanMigration(const std::weak_ptr<EditorViewModel>& weakEditor, EditorTaskStore::Started task,
    const std::shared_ptr<const CameraPlanMigrationInputs>& inputs)
{
    auto editor = resumeEditorTask(weakEditor, task);
    if (!editor)
        return;
    MainExecutor& executor = *editor->services().mainExecutor;
    const double start = executor.clock().continuousNow();
    editor->services().runInBackground([&executor, weakEditor, task, inputs, start] {
        // A migration cancelled before its turn on the worker need not plan at all.
        std::optional<std::vector<ZoomSpan>> migrated;
        if (!task.stopToken.stop_requested())
            migrated = ZoomAnalyzer::migrateAndStitchStaleFollowPaths(inputs->spans, inputs->recording);
        const double end = executor.clock().continuousNow();
        executor.post([weakEditor, task, inputs, migrated = std::move(migrated), elapsed = end - start] {
            auto editor = weakEditor.lock();
            if (!editor)
                return;
            if (migrated && !task.stopToken.stop_requested())
                applyMigratedCameraPlanSpans(*editor, *migrated, *inputs, elapsed);
            editor->backgroundTaskStore().finish(task.token);
        });
    });
}

}

// Spans planned by an older camera planner are planned again in the background and put in quietly: the
// project reads as it did, so the change is no edit and records no step. Nothing marks the migration as
// done; until the project is saved, every opening migrates it again.
void EditorViewModel::migrateStaleCameraPlansIfNeeded()
{
    const Project& current = *project;
    if (current.mediaKind != MediaKind::video || !current.cursorRecording || current.cursorRecording->samples().empty()
        || !AppPreferences::followCameraZoomEnabled(*m_services->userDefaults) || !ZoomSpanCameraPlanner::containsStaleFollowPath(current.zoomSpans))
        return;
    auto inputs = std::make_shared<const CameraPlanMigrationInputs>(CameraPlanMigrationInputs {
        .projectID = current.id,
        .sourceVideoURL = current.sourceVideoURL,
        .structureSignature = PreviewStructureSignature(current),
        .recording = *current.cursorRecording,
        .spans = current.zoomSpans,
    });
    auto& store = backgroundTaskStore();
    store.cancel(Slot::autoZoomPlanMigration);
    const auto task = store.start(Slot::autoZoomPlanMigration);
    m_services->mainExecutor->post([weakEditor = weak_from_this(), task, inputs = std::move(inputs)] {
        runCameraPlanMigration(weakEditor, task, inputs);
    });
}

}
