#include "app/editor/look/EditorLook.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/look/appearance/WindowCornerAnalysisRequest.h"
#include "app/model/project/Project.h"
#include "platform/exec/MainExecutor.h"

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
void EditorLook::scheduleDeferredWindowCornerAnalysisIfNeeded()
{
    const Project& current = *m_core.project;
    if (current.mediaKind != MediaKind::video || !current.isWindowCapture || !current.windowCapturePreservesAlpha)
        return;
    const WindowCornerAnalysisRequest request { current.id, current.sourceVideoURL, current.recordingPixelScale, current.windowCornerRadius };
    auto& store = m_core.backgroundTaskStore();
    store.cancel(EditorTaskStore::Slot::windowCornerAnalysis);
    const auto task = store.start(EditorTaskStore::Slot::windowCornerAnalysis);
    MainExecutor* executor = &m_core.mainExecutor();
    executor->postAfter(windowCornerAnalysisDelaySeconds, [weakLook = m_core.weakReference(*this), task, request,
                                                              estimate = m_host.windowCornerRadiusEstimation(), executor] {
        if (task.stopToken.stop_requested()) {
            if (auto look = weakLook.lock())
                look->m_core.backgroundTaskStore().finish(task.token);
            return;
        }
        // A scale that is 0, negative or not a number gives no measurement, and nothing waits for one.
        if (!(request.pixelScale > 0) || !estimate) {
            finishWindowCornerAnalysis(weakLook, task, request, std::nullopt);
            return;
        }
        estimate(request.sourceVideoURL, request.pixelScale, windowCornerMeasurementTimeoutSeconds,
            [weakLook, task, request, executor](std::optional<double> radius) {
                executor->post([weakLook, task, request, radius] { finishWindowCornerAnalysis(weakLook, task, request, radius); });
            });
    });
}

// A task cancelled while it waited for the measurement still ends here, and applies nothing.
void EditorLook::finishWindowCornerAnalysis(const std::weak_ptr<EditorLook>& weakLook, const EditorTaskStore::Started& task,
    const WindowCornerAnalysisRequest& request, std::optional<double> radius)
{
    auto look = weakLook.lock();
    if (!look)
        return;
    if (!task.stopToken.stop_requested())
        look->applyWindowCornerMeasurement(request, radius);
    look->m_core.backgroundTaskStore().finish(task.token);
}

// The measured radius is a better reading of what the recording already holds, not an edit: it is
// written without marking the project dirty, without an undo step and without touching updatedAt.
void EditorLook::applyWindowCornerMeasurement(const WindowCornerAnalysisRequest& request, std::optional<double> radius)
{
    const Project& current = *m_core.project;
    if (current.id != request.projectID || current.sourceVideoURL != request.sourceVideoURL || !current.isWindowCapture
        || !current.windowCapturePreservesAlpha)
        return;
    if (!radius || !std::isfinite(*radius) || !std::isfinite(request.fallbackRadius)
        || !(std::abs(*radius - request.fallbackRadius) <= largestWindowCornerCorrection))
        return;
    m_host.withoutDirtyTracking([&] { m_core.updateProject([&](Project& changed) { changed.windowCornerRadius = *radius; }); });
}

}
