#include "app/editor/EditorViewModel.h"

#include <cmath>

namespace kestrovane {

namespace {

// The editor opens first; the measurement reads the video once the window is up.
constexpr double windowCornerAnalysisDelaySeconds = 0.1;
constexpr double windowCornerMeasurementTimeoutSeconds = 2.0;
// A measurement further than this from the stored radius is taken for a misreading.
constexpr double largestWindowCornerCorrection = 2.0;

}

// Only a window recording that kept its transparency shows the window's own corners. A second call
// replaces the first: the slot's generation moves on, so the late finish of the first leaves the slot
// to the second.
void EditorViewModel::scheduleDeferredWindowCornerAnalysisIfNeeded()
{
    const Project& current = *project;
    if (current.mediaKind != MediaKind::video || !current.isWindowCapture || !current.windowCapturePreservesAlpha)
        return;
    const WindowCornerAnalysisRequest request { current.id, current.sourceVideoURL, current.recordingPixelScale, current.windowCornerRadius };
    auto& store = backgroundTaskStore();
    store.cancel(EditorTaskStore::Slot::windowCornerAnalysis);
    const auto task = store.start(EditorTaskStore::Slot::windowCornerAnalysis);
    m_services.mainExecutor->postAfter(windowCornerAnalysisDelaySeconds, [weakEditor = weak_from_this(), task, request,
                                                                            estimate = m_services.estimateWindowCornerRadius,
                                                                            executor = m_services.mainExecutor] {
        if (task.stopToken.stop_requested()) {
            if (auto editor = weakEditor.lock())
                editor->backgroundTaskStore().finish(task.token);
            return;
        }
        // A scale that is 0, negative or not a number gives no measurement, and nothing waits for one.
        if (!(request.pixelScale > 0) || !estimate) {
            finishWindowCornerAnalysis(weakEditor, task, request, std::nullopt);
            return;
        }
        estimate(request.sourceVideoURL, request.pixelScale, windowCornerMeasurementTimeoutSeconds,
            [weakEditor, task, request, executor](std::optional<double> radius) {
                executor->post([weakEditor, task, request, radius] { finishWindowCornerAnalysis(weakEditor, task, request, radius); });
            });
    });
}

// A task cancelled while it waited for the measurement still ends here, and applies nothing.
void EditorViewModel::finishWindowCornerAnalysis(const std::weak_ptr<EditorViewModel>& weakEditor, const EditorTaskStore::Started& task,
    const WindowCornerAnalysisRequest& request, std::optional<double> radius)
{
    auto editor = weakEditor.lock();
    if (!editor)
        return;
    if (!task.stopToken.stop_requested())
        editor->applyWindowCornerMeasurement(request, radius);
    editor->backgroundTaskStore().finish(task.token);
}

// The measured radius is a better reading of what the recording already holds, not an edit: it is
// written without marking the project dirty, without an undo step and without touching updatedAt.
void EditorViewModel::applyWindowCornerMeasurement(const WindowCornerAnalysisRequest& request, std::optional<double> radius)
{
    const Project& current = *project;
    if (current.id != request.projectID || current.sourceVideoURL != request.sourceVideoURL || !current.isWindowCapture
        || !current.windowCapturePreservesAlpha)
        return;
    if (!radius || !std::isfinite(*radius) || !std::isfinite(request.fallbackRadius)
        || !(std::abs(*radius - request.fallbackRadius) <= largestWindowCornerCorrection))
        return;
    const bool wasSuppressingDirtyTracking = suppressDirtyTracking;
    suppressDirtyTracking = true;
    updateProject([&](Project& changed) { changed.windowCornerRadius = *radius; });
    suppressDirtyTracking = wasSuppressingDirtyTracking;
}

}
