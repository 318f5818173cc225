#include "app/editor/EditorViewModel.h"
#include "app/editor/EditorViewModelServices.h"
#include "app/editor/zoom/EditorZoom.h"

#include "app/editor/core/EditorTaskStore.h"
#include "app/zoom/ZoomAnalyzerConfig.h"
#include "app/zoom/ZoomSpanEditing.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/text/Localizer.h"

#include <algorithm>

namespace kestrovane {

namespace {

using Slot = EditorTaskStore::Slot;

// New automatic spans shorter than this, once cut around the manual ones, are dropped.
constexpr double minimumMergedAutoSpanDuration = 0.2;

// What the project was when a regeneration started; any difference afterwards drops its result.
struct AutoZoomRegenerationBaseline {
    std::vector<ZoomSpan> zoomSpans;
    bool autoZoomEnabled = false;
    Uuid projectID;
    Url sourceVideoURL;
    Iso8601::Instant updatedAt;
};

// Every edit stamps updatedAt, so any edit made while the analysis ran drops its result.
bool isFreshForAutoZoomRegeneration(const Project& current, const AutoZoomRegenerationBaseline& baseline)
{
    return current.id == baseline.projectID && current.sourceVideoURL == baseline.sourceVideoURL && current.updatedAt == baseline.updatedAt
        && current.zoomSpans == baseline.zoomSpans && current.autoZoomEnabled == baseline.autoZoomEnabled;
}

void applyRegeneratedAutoZoomSpans(EditorViewModel& editor, const std::vector<ZoomSpan>& spans, const AutoZoomRegenerationBaseline& baseline)
{
    std::vector<ZoomSpan> manualSpans;
    std::copy_if(baseline.zoomSpans.begin(), baseline.zoomSpans.end(), std::back_inserter(manualSpans),
        [](const ZoomSpan& span) { return span.mode == ZoomMode::manual; });
    editor.updateProject([&](Project& changed) {
        changed.zoomSpans = ZoomSpanEditing::mergingAutoSpans(spans, manualSpans, minimumMergedAutoSpanDuration);
    });
    // Cut around manual spans, the generated paths no longer join where the analysis left them.
    if (!manualSpans.empty())
        editor.zoom().restitchZoomSpanSeamsAfterFollowPathRebake(std::nullopt, true);
    std::vector<ZoomSpan> regenerated = editor.project->zoomSpans;
    editor.updateProject([](Project& changed) { changed.autoZoomEnabled = true; });
    editor.markInitialAutoZoomAnalysisCompletedIfNeeded();
    editor.stampUpdatedAt();
    // The selection stays as it is, also when it names a span that is gone.
    editor.registerUndoRedo(Localizer::shared().localizedString("Auto Zoom"),
        [previousSpans = baseline.zoomSpans, previousAutoZoomEnabled = baseline.autoZoomEnabled](EditorViewModel& editor) {
            editor.zoom().writeAutoZoomSpans(previousSpans, previousAutoZoomEnabled);
            editor.stampUpdatedAt();
        },
        [regenerated = std::move(regenerated)](EditorViewModel& editor) {
            editor.zoom().writeAutoZoomSpans(regenerated, true);
            editor.stampUpdatedAt();
        });
}

}

void EditorViewModel::generateAutoZoom(AutoZoomAnalysis analyze)
{
    const Project& current = *project;
    if (!current.cursorRecording || current.cursorRecording->samples().empty())
        return;
    auto baseline = std::make_shared<const AutoZoomRegenerationBaseline>(AutoZoomRegenerationBaseline {
        current.zoomSpans, current.autoZoomEnabled, current.id, current.sourceVideoURL, current.updatedAt });
    AutoZoomAnalysisPass pass { "manual", std::make_shared<const CursorRecording>(*current.cursorRecording), current.sourceVideoURL,
        ZoomAnalyzer::runtimeConfig(current.zoomDefaultLevel, current.zoomAssistAmount, *m_services->userDefaults),
        analyze ? std::move(analyze) : m_services->analyzeAutoZoom, {} };
    // A first analysis still running, or an earlier regeneration, must not apply after this one.
    auto& store = backgroundTaskStore();
    store.cancel(Slot::autoZoomRefinement);
    store.cancel(Slot::autoZoomAnalysis);
    const auto task = store.start(Slot::autoZoomAnalysis);
    pass.stopToken = task.stopToken;
    m_services->mainExecutor->post([weakEditor = weak_from_this(), task, baseline, pass = std::move(pass)]() mutable {
        auto editor = weakEditor.lock();
        if (!editor)
            return;
        const Services& services = *editor->m_services;
        runAutoZoomAnalysisPass(*services.mainExecutor, services.runInBackground, std::move(pass),
            [weakEditor, task, baseline](std::vector<ZoomSpan> spans, double) {
                auto editor = weakEditor.lock();
                if (!editor)
                    return;
                if (!task.stopToken.stop_requested() && isFreshForAutoZoomRegeneration(*editor->project, *baseline))
                    applyRegeneratedAutoZoomSpans(*editor, spans, *baseline);
                editor->backgroundTaskStore().finish(task.token);
            });
    });
}

}
