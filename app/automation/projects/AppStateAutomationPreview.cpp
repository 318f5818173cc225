#include "app/automation/AppStateAutomation.h"

#include "app/automation/ledgers/AutomationPreviewRenderer.h"
#include "app/automation/ledgers/AutomationPreviewTasks.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/look/EditorLook.h"
#include "app/model/look/WindowScreenshotGeometry.h"
#include "app/state/automation/AutomationPreviewFrameRendering.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/text/NumberText.h"

#include <cmath>
#include <variant>

namespace kestrovane {

namespace {

using Failure = AutomationPreviewRenderer::Failure;

struct RenderedPreviewFrame {
    QImage image;
    double at = 0;
};

using FrameCompletion = AutomationHandlerCompletion<RenderedPreviewFrame>;

// One preview call. It holds the editor weakly: a render that outlives its editor must not keep it
// alive, and finds it gone instead.
struct PreviewRun {
    std::weak_ptr<AppStateAutomation> state;
    std::weak_ptr<EditorViewModel> editor;
    Uuid sessionID;
    int maxWidth = 0;
    std::shared_ptr<const AutomationPreviewFrameRendering> rendering;
};

template<typename Value>
void fail(const AutomationHandlerCompletion<Value>& completion, std::exception_ptr error)
{
    completion(AutomationHandlerResult<Value>::failure(std::move(error)));
}

template<typename Value, typename Error>
void fail(const AutomationHandlerCompletion<Value>& completion, Error error)
{
    fail(completion, std::make_exception_ptr(std::move(error)));
}

// The state and editor of the run, when the store still holds this very editor under its session: an
// editor closed or replaced while the call waited must not be previewed.
std::pair<std::shared_ptr<AppStateAutomation>, std::shared_ptr<EditorViewModel>> stillHeld(const PreviewRun& run)
{
    auto state = run.state.lock();
    auto editor = run.editor.lock();
    if (!state || !editor || state->environment().editorWindows.editorViewModel(run.sessionID) != editor)
        return {};
    return { std::move(state), std::move(editor) };
}

double timelineDuration(const Project& project)
{
    double duration = 0;
    for (const Clip& clip : project.clips)
        duration += clip.displayLength();
    return duration;
}

// The requested time within the timeline; 0 without a usable request or timeline.
double firstPreviewTime(std::optional<double> requestedTime, double duration)
{
    if (!requestedTime || !std::isfinite(*requestedTime) || !(*requestedTime > 0))
        return 0;
    return std::min(*requestedTime, std::isfinite(duration) && duration > 0 ? duration : 0);
}

std::string timeUnavailableMessage(double first, double duration)
{
    return "Kestrovane could not decode a frame at " + NumberText::shortest(first) + "s; this timeline is " + NumberText::shortest(duration)
        + "s long — pass an \"at\" inside it, or check that the source video is readable";
}

// Runs the render on the pool and hands its picture to `done` on the main thread. The job gets only
// values, never the editor, and stops only with the pool, not with the call that started it. A render
// that throws (out of memory) made no picture, which the caller reports as such.
void renderOffMain(AppStateAutomation& state, std::function<std::optional<QImage>(std::stop_token)> render,
    std::function<void(std::optional<QImage>)> done)
{
    MainExecutor& main = state.environment().mainExecutor;
    state.environment().workers.submit([&main, render = std::move(render), done = std::move(done)](std::stop_token stop) mutable {
        std::optional<QImage> picture;
        try {
            picture = render(stop);
        } catch (...) {
            picture.reset();
        }
        main.post([done = std::move(done), picture = std::move(picture)]() mutable { done(std::move(picture)); });
    });
}

// A window screenshot whose frame fill needs the window's surface gets it detected in the copy, so
// the editor's own project keeps whatever it had.
void resolveWindowSurface(AutomationPreviewFrameRendering::ScreenshotCopies& copies)
{
    Project& project = copies.project;
    if (!project.usesWindowCaptureSurfaceForDeviceFrameFill() || project.windowCaptureSurface.isResolved)
        return;
    project.windowCaptureSurface
        = WindowScreenshotGeometry::resolvedSurface(project.windowCaptureSurface, copies.sourceImage);
}

void renderScreenshotFrame(const std::shared_ptr<PreviewRun>& run, FrameCompletion completion)
{
    auto [state, editor] = stillHeld(*run);
    if (!state)
        return fail(completion, AutomationCommandError::noEditor());
    const std::shared_ptr<const QImage> image = editor->sourceImage.get();
    if (!image)
        return fail(completion,
            Failure("preview_source_unavailable", "the screenshot's image is not loaded yet; inspect this project again in a moment"));
    AutomationPreviewFrameRendering::ScreenshotCopies copies { editor->project.get(), *image, editor->annotations().mosaicRegions().get(),
        editor->annotations().mosaicBlockSize().get(), editor->annotations().mosaicStyle().get(), editor->look().exportPreset().get() };
    renderOffMain(
        *state,
        [rendering = run->rendering, copies = std::move(copies), maxWidth = run->maxWidth](std::stop_token) mutable {
            resolveWindowSurface(copies);
            return rendering->renderScreenshotFrame(copies, maxWidth);
        },
        [completion = std::move(completion)](std::optional<QImage> rendered) {
            if (!rendered || rendered->isNull())
                return fail(completion,
                    Failure("preview_render_failed", "Kestrovane could not render this screenshot; check that its source image is still readable"));
            completion(AutomationHandlerResult<RenderedPreviewFrame>::success({ std::move(*rendered), 0 }));
        });
}

struct VideoCandidates {
    Project project;
    ExportPreset preset = ExportPreset::automatic;
    double duration = 0;
    std::vector<double> times;
};

// Each time is tried only after the one before it gave nothing, so a readable first frame costs one
// decode.
void renderVideoCandidate(const std::shared_ptr<PreviewRun>& run, std::shared_ptr<const VideoCandidates> candidates, std::size_t index,
    FrameCompletion completion)
{
    auto state = run->state.lock();
    if (!state)
        return fail(completion, AutomationCommandError::noEditor());
    if (index >= candidates->times.size())
        return fail(completion, Failure("preview_time_unavailable", timeUnavailableMessage(candidates->times.front(), candidates->duration)));
    const double time = candidates->times[index];
    renderOffMain(
        *state,
        [rendering = run->rendering, candidates, time, maxWidth = run->maxWidth](std::stop_token stop) {
            return rendering->renderVideoFrame(candidates->project, candidates->preset, time, maxWidth, stop);
        },
        [run, candidates, index, time, completion = std::move(completion)](std::optional<QImage> rendered) mutable {
            if (rendered && !rendered->isNull())
                return completion(AutomationHandlerResult<RenderedPreviewFrame>::success({ std::move(*rendered), time }));
            renderVideoCandidate(run, std::move(candidates), index + 1, std::move(completion));
        });
}

void renderVideoFrame(const std::shared_ptr<PreviewRun>& run, const EditorViewModel& editor, std::optional<double> requestedTime,
    FrameCompletion completion)
{
    auto candidates = std::make_shared<VideoCandidates>(VideoCandidates { editor.project.get(), editor.look().exportPreset().get(), 0, {} });
    candidates->duration = timelineDuration(candidates->project);
    const double first = firstPreviewTime(requestedTime, candidates->duration);
    candidates->times.push_back(first);
    if (auto fallback = AutomationPreviewRenderer::fallbackTimelineTime(first, candidates->duration))
        candidates->times.push_back(*fallback);
    renderVideoCandidate(run, std::move(candidates), 0, std::move(completion));
}

void persistFrame(const std::shared_ptr<PreviewRun>& run, RenderedPreviewFrame frame, AutomationHandlerCompletion<AutomationPreviewResult> completion)
{
    auto [state, editor] = stillHeld(*run);
    if (!state)
        return fail(completion, AutomationCommandError::noEditor());
    AutomationPreviewResult result;
    result.projectID = run->sessionID;
    result.at = frame.at;
    result.mimeType = "image/jpeg";
    result.exportInfo = AppStateAutomation::automationExportInfo(*editor);
    const auto& environment = state->environment();
    AutomationPreviewTasks::persistPreview(environment.workers, environment.mainExecutor, std::move(frame.image), run->sessionID, run->maxWidth,
        RecordingStorageNamespace::currentApplicationSupportDirectoryURL(),
        [result = std::move(result), completion = std::move(completion)](AutomationPreviewTasks::PersistResult persisted) mutable {
            if (auto* failure = std::get_if<Failure>(&persisted))
                return fail(completion, std::move(*failure));
            auto& preview = std::get<AutomationPreviewRenderer::PersistedPreview>(persisted);
            result.previewPath = std::move(preview.path);
            result.width = preview.width;
            result.height = preview.height;
            result.imageBase64 = std::move(preview.base64);
            completion(AutomationHandlerResult<AutomationPreviewResult>::success(std::move(result)));
        });
}

}

void AppStateAutomation::automationRenderedPreview(std::optional<double> requestedTime, std::optional<double> requestedMaxWidth,
    AutomationHandlerCompletion<AutomationPreviewResult> completion)
{
    auto rendering = environment().previewFrameRendering;
    if (!rendering)
        return fail(completion, notAvailable("automationRenderedPreview"));
    auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
    automationEditorViewModel([weakState, rendering = std::move(rendering), requestedTime, requestedMaxWidth,
                                  completion = std::move(completion)](AutomationHandlerResult<EditorViewModel*> found) mutable {
        EditorViewModel* editor = nullptr;
        try {
            editor = found.take();
        } catch (...) {
            return fail(completion, std::current_exception());
        }
        auto state = weakState.lock();
        auto shared = state ? state->environment().editorWindows.editorViewModel(editor->editorSessionID) : nullptr;
        if (!shared || shared.get() != editor)
            return fail(completion, AutomationCommandError::noEditor());
        auto run = std::make_shared<PreviewRun>(PreviewRun { weakState, shared, editor->editorSessionID,
            AutomationPreviewRenderer::sanitizedMaxWidth(requestedMaxWidth), std::move(rendering) });
        FrameCompletion framed = [run, completion = std::move(completion)](AutomationHandlerResult<RenderedPreviewFrame> frame) mutable {
            RenderedPreviewFrame rendered;
            try {
                rendered = frame.take();
            } catch (...) {
                return fail(completion, std::current_exception());
            }
            persistFrame(run, std::move(rendered), std::move(completion));
        };
        if (editor->project.get().mediaKind == MediaKind::screenshot) {
            state->automationWaitForScreenshotImage(shared,
                [run, framed = std::move(framed)]() mutable { renderScreenshotFrame(run, std::move(framed)); });
            return;
        }
        renderVideoFrame(run, *editor, requestedTime, std::move(framed));
    });
}

}
