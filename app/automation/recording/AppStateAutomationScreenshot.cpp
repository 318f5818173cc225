#include "app/automation/AppStateAutomation.h"

#include "app/automation/ledgers/AutomationCaptureOwnershipLedger.h"
#include "app/editor/EditorViewModel.h"
#include "platform/diagnostics/HandledDiagnostics.h"
#include "app/state/screenshots/ScreenshotHistory.h"
#include "app/state/screenshots/ScreenshotProject.h"
#include "app/state/screenshots/StaticScreenshotWindowSnapshot.h"
#include "app/state/windows/WindowSystem.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/history/ScreenshotError.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/MainExecutor.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string_view>

namespace kestrovane {

namespace {

using CaptureAnswer = ScreenshotCapturing::Answer;

// The screen capture layer names its crop failures by this code prefix; the state cannot include
// that layer, so it tells them apart by code.
constexpr std::string_view windowGeometryFailureCode = "WindowCaptureGeometry.Failure.";

bool isWindowGeometryFailure(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Error& failure) {
        return std::string_view(failure.code()).starts_with(windowGeometryFailureCode);
    } catch (...) {
        return false;
    }
}

template<typename Exception>
bool holds(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception&) {
        return true;
    } catch (...) {
        return false;
    }
}

HandledDiagnostics::ScreenshotOperation captureOperation(const AutomationScreenshotTarget& target)
{
    using Operation = HandledDiagnostics::ScreenshotOperation;
    if (std::holds_alternative<AutomationScreenshotTarget::Window>(target.value))
        return Operation::windowCapture;
    if (std::holds_alternative<AutomationScreenshotTarget::Area>(target.value))
        return Operation::areaCapture;
    return Operation::displayCapture;
}

std::optional<std::uint32_t> listedWindowID(const nlohmann::json& window)
{
    const auto number = window.find("number");
    if (number == window.end() || !number->is_number_unsigned())
        return std::nullopt;
    return number->get<std::uint32_t>();
}

double wholeWindowCornerRadius(const AppState::Services& services)
{
    return services.measuredWindowCornerRadius ? services.measuredWindowCornerRadius() : 10;
}

}

void AppStateAutomation::automationCaptureScreenshot(const AutomationScreenshotTarget& target, SharedRecoveryProcessLease* lease,
    AutomationHandlerCompletion<AutomationScreenshotCaptureResult> completion)
{
    using Result = AutomationHandlerResult<AutomationScreenshotCaptureResult>;
    try {
        if (lease)
            lease->requireReadyForNewOperation();
    } catch (...) {
        return completion(Result::failure(std::current_exception()));
    }
    if (isCaptureOwningScreen())
        return completion(Result::failure(std::make_exception_ptr(AutomationCommandError::busy())));
    auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
    automationRunScreenshotCapture(target, lease,
        [weakState, target, completion](std::optional<ScreenshotCaptureResult> capture, std::exception_ptr error) mutable {
            auto state = weakState.lock();
            if (!state)
                return completion(Result::failure(std::make_exception_ptr(AutomationCommandError::captureFailed("the application closed"))));
            if (error)
                return completion(Result::failure(error));
            // The capture suspended the handler: a recording may own the screen by now.
            if (state->isCaptureOwningScreen()) {
                state->removeRefusedCapture(capture->url);
                return completion(Result::failure(std::make_exception_ptr(AutomationCommandError::busy())));
            }
            state->automationPersistedCaptureURL(*capture,
                [weakState, target, capture = *capture, completion](std::optional<std::filesystem::path> url, std::exception_ptr error) mutable {
                    auto state = weakState.lock();
                    if (!state)
                        return completion(
                            Result::failure(std::make_exception_ptr(AutomationCommandError::captureFailed("the application closed"))));
                    if (error)
                        return completion(Result::failure(error));
                    if (state->isCaptureOwningScreen()) {
                        state->removeRefusedCapture(*url);
                        return completion(Result::failure(std::make_exception_ptr(AutomationCommandError::busy())));
                    }
                    state->openCapturedScreenshot(target, capture, *url, std::move(completion));
                });
        });
}

// The refusal is what the agent hears; whether the file could be removed changes nothing of it.
void AppStateAutomation::removeRefusedCapture(const std::filesystem::path& url)
{
    const auto& history = environment().screenshotHistory;
    if (!history)
        return;
    try {
        history->removeOwnedHistoryItem(url, environment().lease);
    } catch (...) {
    }
}

void AppStateAutomation::openCapturedScreenshot(const AutomationScreenshotTarget& target, const ScreenshotCaptureResult& capture,
    const std::filesystem::path& url, AutomationHandlerCompletion<AutomationScreenshotCaptureResult> completion)
{
    using Result = AutomationHandlerResult<AutomationScreenshotCaptureResult>;
    const bool wholeWindow = target.isWholeWindow();
    const Url file = Url::fileUrl(url.string());
    ScreenshotProject::Capture facts { file, nullptr, wholeWindow, capture.sourcePixelScale,
        wholeWindow ? wholeWindowCornerRadius(services()) : 10, wholeWindow };
    Project project = ScreenshotProject::captured(facts, *environment().preferences, environment().clock.wallNow());
    project.sourceVideoURL = file;
    const Uuid projectID = project.id;

    automationBinding().awaitProjectRegistration(projectID);
    transitionToEditor(project);
    environment().captureOwnershipLedger->record(AutomationCaptureOwnershipLedger::Kind::screenshot, file.standardizedFileUrl(), projectID);

    AutomationScreenshotCaptureResult result { projectID.string(), std::nullopt, capture.capturedWindowArea };
    auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
    automationWaitForEditorViewModel(std::optional(projectID), screenshotEditorTimeoutMilliseconds,
        [weakState, projectID, result = std::move(result), completion = std::move(completion)](std::shared_ptr<EditorViewModel> editor) mutable {
            auto state = weakState.lock();
            // Without an editor the session stays pending, so that later requests wait for it.
            if (!state || !editor)
                return completion(Result::success(std::move(result)));
            state->automationBinding().pinProject(projectID);
            state->automationWaitForScreenshotImage(editor, [weakState, editor, result = std::move(result), completion]() mutable {
                auto state = weakState.lock();
                if (state)
                    result.project = state->automationProjectInfo(*editor);
                completion(Result::success(std::move(result)));
            });
        });
}

void AppStateAutomation::automationRunScreenshotCapture(const AutomationScreenshotTarget& target, SharedRecoveryProcessLease* lease,
    ScreenshotCapturing::Answer answer)
{
    // Errors of automation pass unchanged; anything else is a failure of the capture itself.
    auto reported = [operation = captureOperation(target), answer](std::optional<ScreenshotCaptureResult> capture, std::exception_ptr error) {
        if (!error && !capture)
            error = std::make_exception_ptr(ScreenshotError::captureFailed());
        if (error && !holds<AutomationCommandError>(error)) {
            HandledDiagnostics::screenshotFailure(operation, error);
            error = std::make_exception_ptr(AutomationCommandError::captureFailed(errorDescription(error)));
        }
        answer(std::move(capture), std::move(error));
    };
    const auto captured = withOwnWindowsLeftOut(target, std::move(reported));
    try {
        if (lease)
            lease->requireReadyForNewOperation();
        std::visit([&](const auto& chosen) { runCapture(chosen, lease, captured); }, target.value);
    } catch (...) {
        captured(std::nullopt, std::current_exception());
    }
}

// A picture of the screen leaves our own windows out, as a person's screenshot and a display recording
// do: the capture suppression that keeps them out is held until the capture answers. Our windows stay
// where they are on the screen meanwhile. A window target is that window alone, and needs none.
ScreenshotCapturing::Answer AppStateAutomation::withOwnWindowsLeftOut(const AutomationScreenshotTarget& target, ScreenshotCapturing::Answer answer)
{
    const bool picturesTheScreen = !std::holds_alternative<AutomationScreenshotTarget::Window>(target.value);
    const auto& begin = hooks().beginCaptureSuppression;
    if (!picturesTheScreen || !begin)
        return answer;
    std::shared_ptr<CaptureSuppression> suppression = begin(false);
    if (!suppression)
        return answer;
    return [suppression, answer = std::move(answer)](std::optional<ScreenshotCaptureResult> capture, std::exception_ptr error) {
        suppression->end();
        answer(std::move(capture), std::move(error));
    };
}

ScreenshotCapturing& AppStateAutomation::screenshotService() const
{
    if (!environment().screenshots)
        throw AutomationCommandError::captureFailed("screenshots are not available");
    return *environment().screenshots;
}

void AppStateAutomation::runCapture(const AutomationScreenshotTarget::Display& target, SharedRecoveryProcessLease*, const CaptureAnswer& answer)
{
    const auto& windows = environment().windowSystem;
    if (!windows)
        throw ScreenshotError::captureFailed();
    // An id the agent got wrong is its to mend, as an unknown window's is.
    const auto screen = windows->screen(target.displayID);
    if (!screen)
        throw AutomationCommandError::invalidTarget("unknown displayId: " + std::to_string(target.displayID)
            + " — call list_capture_targets again for the ids of the displays");
    screenshotService().captureDisplayPreview(*screen, answer);
}

void AppStateAutomation::runCapture(const AutomationScreenshotTarget::MainDisplay&, SharedRecoveryProcessLease* lease, const CaptureAnswer& answer)
{
    const auto& windows = environment().windowSystem;
    const auto main = windows ? windows->mainScreen() : std::nullopt;
    if (!main || !main->displayID)
        throw ScreenshotError::captureFailed();
    runCapture(AutomationScreenshotTarget::Display { *main->displayID }, lease, answer);
}

void AppStateAutomation::runCapture(const AutomationScreenshotTarget::Area& target, SharedRecoveryProcessLease*, const CaptureAnswer& answer)
{
    const AutomationRectInfo cocoa = automationCocoaRect(target.rect);
    screenshotService().captureAreaPreview(Rect { cocoa.x, cocoa.y, cocoa.width, cocoa.height }, std::nullopt, answer);
}

void AppStateAutomation::runCapture(const AutomationScreenshotTarget::Window& target, SharedRecoveryProcessLease* lease, const CaptureAnswer& answer)
{
    automationCaptureWindowScreenshot(target.windowID, target.crop, lease, answer);
}

void AppStateAutomation::automationCaptureWindowScreenshot(std::uint32_t windowID, const std::optional<WindowCaptureCrop>& crop,
    SharedRecoveryProcessLease* lease, CaptureAnswer answer)
{
    if (lease)
        lease->requireReadyForNewOperation();
    const auto recorder = screenRecorder();
    if (!recorder)
        throw AutomationCommandError::captureFailed("screen capture is not available");
    auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
    recorder->fetchShareableContent(false, false,
        [weakState, windowID, crop, answer](std::optional<X11ShareableContent> content, std::exception_ptr error) {
            auto state = weakState.lock();
            if (!error && !state)
                error = std::make_exception_ptr(AutomationCommandError::captureFailed("the application closed"));
            if (error)
                return answer(std::nullopt, error);
            try {
                state->captureListedWindow(*content, windowID, crop, answer);
            } catch (...) {
                answer(std::nullopt, std::current_exception());
            }
        });
}

void AppStateAutomation::captureListedWindow(const X11ShareableContent& content, std::uint32_t windowID, const std::optional<WindowCaptureCrop>& crop,
    const CaptureAnswer& answer)
{
    const auto found = std::find_if(content.windows.begin(), content.windows.end(),
        [windowID](const nlohmann::json& window) { return listedWindowID(window) == windowID; });
    if (found == content.windows.end())
        throw AutomationCommandError::invalidTarget("unknown windowId: " + std::to_string(windowID)
            + " — call list_capture_targets (record targets) again, window ids are not stable across app restarts");
    const nlohmann::json& window = *found;
    auto& service = screenshotService();
    if (crop) {
        service.captureWindowPreview(window, crop, [answer](std::optional<ScreenshotCaptureResult> capture, std::exception_ptr error) {
            if (error && isWindowGeometryFailure(error))
                error = std::make_exception_ptr(AutomationCommandError::invalidTarget(errorDescription(error)));
            answer(std::move(capture), std::move(error));
        });
        return;
    }
    auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
    service.captureWindowWithSystemScreenshot(window,
        [weakState, window, answer](std::optional<ScreenshotCaptureResult> capture, std::exception_ptr error) {
            if (!error) {
                capture->persistence.reset();
                capture->capturedWindowArea.reset();
                return answer(std::move(capture), nullptr);
            }
            auto state = weakState.lock();
            if (!state || holds<SharedRecoveryProcessLease::LeaseError>(error))
                return answer(std::nullopt, error);
            try {
                state->screenshotService().captureWindowPreview(window, std::nullopt, answer);
            } catch (...) {
                answer(std::nullopt, std::current_exception());
            }
        });
}

void AppStateAutomation::automationPersistedCaptureURL(const ScreenshotCaptureResult& capture,
    std::function<void(std::optional<std::filesystem::path>, std::exception_ptr)> done)
{
    if (!capture.persistence || !capture.persistence->startTask)
        return done(capture.url, nullptr);
    capture.persistence->startTask().whenSettled([done](std::optional<std::filesystem::path> url, std::exception_ptr error) {
        if (!error && !url)
            error = std::make_exception_ptr(ScreenshotError::captureFailed());
        if (error) {
            HandledDiagnostics::screenshotFailure(HandledDiagnostics::ScreenshotOperation::historyPersistence, error);
            return done(std::nullopt, std::make_exception_ptr(AutomationCommandError::captureFailed(errorDescription(error))));
        }
        done(std::move(url), nullptr);
    });
}

void AppStateAutomation::automationWaitForScreenshotImage(const std::shared_ptr<EditorViewModel>& editor, std::function<void()> done)
{
    if (!editor || editor->sourceImage.get())
        return done();
    pollForScreenshotImage(editor, 0, std::move(done));
}

// Each poll sleeps its whole interval on the continuous clock and counts, whatever woke it.
void AppStateAutomation::pollForScreenshotImage(std::weak_ptr<EditorViewModel> editor, int sleeps, std::function<void()> done)
{
    auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
    environment().mainExecutor.postAfter(editorPollMilliseconds / 1000.0, [weakState, editor, sleeps, done = std::move(done)]() mutable {
        auto state = weakState.lock();
        auto model = editor.lock();
        const int slept = sleeps + 1;
        if (!state || !model || model->sourceImage.get() || slept >= screenshotImageMaximumPolls)
            return done();
        state->pollForScreenshotImage(editor, slept, std::move(done));
    });
}

}
