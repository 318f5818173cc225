#include "app/automation/AppStateAutomation.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/screenshot/EditorScreenshot.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "platform/exec/MainExecutor.h"
#include "platform/json/EnumRawValues.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextTrimming.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace kestrovane {

namespace {

using EditorResult = AutomationHandlerResult<EditorViewModel*>;

AutomationCommandError screenshotEditRefusal(std::string message)
{
    return AutomationCommandError::editFailed(std::move(message));
}

// Runs the body and hands its value or its error to the completion, exactly once: a completion that
// throws is not answered a second time with its own error.
template<typename Value, typename Body>
void answer(const AutomationHandlerCompletion<Value>& completion, Body&& body)
{
    std::optional<AutomationHandlerResult<Value>> result;
    try {
        result = AutomationHandlerResult<Value>::success(body());
    } catch (...) {
        result = AutomationHandlerResult<Value>::failure(std::current_exception());
    }
    completion(std::move(*result));
}

AutomationRecognizedText recognizedText(const EditorViewModel& editor)
{
    AutomationRecognizedText recognized;
    for (const auto& line : *editor.screenshot().textRecognition().recognizedTextLines()) {
        if (!recognized.lines.empty())
            recognized.text += '\n';
        recognized.text += line.text;
        recognized.lines.push_back({ line.text, AppStateAutomation::automationStandardizedRect(line.boundingBox) });
    }
    return recognized;
}

// A running scan is awaited rather than restarted, and a completed one is reused unless it could not
// read the image, so that an agent asking again retries a failure without repeating a success.
void startRecognitionIfNeeded(EditorViewModel& editor)
{
    auto& recognition = editor.screenshot().textRecognition();
    if (*recognition.recognizedTextIsLoading())
        return;
    if (!*recognition.recognizedTextScanCompleted()
        || editor.project->textRecognitionAvailabilityHint == TextRecognitionAvailabilityHint::unavailable)
        recognition.refreshRecognizedText();
}

bool isValidMosaicIndex(double index, std::size_t count)
{
    // Negative zero compares equal to zero and so is the first region.
    return std::isfinite(index) && index >= 0 && std::floor(index) == index && index < static_cast<double>(count);
}

}

bool AppStateAutomation::automationIsOpenEditor(const EditorViewModel& editor) const
{
    return environment().editorWindows.editorViewModel(editor.editorSessionID).get() == &editor;
}

void AppStateAutomation::automationAnnotatableViewModel(AutomationHandlerCompletion<EditorViewModel*> completion)
{
    auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
    automationEditorViewModel([weakState, completion = std::move(completion)](EditorResult found) mutable {
        EditorViewModel* editor = nullptr;
        try {
            editor = found.take();
            if (editor->project->mediaKind != MediaKind::screenshot)
                throw screenshotEditRefusal("the open editor is a " + std::string(rawValue(editor->project->mediaKind))
                    + " project; annotations, mosaic and text recognition need a screenshot project");
        } catch (...) {
            return completion(EditorResult::failure(std::current_exception()));
        }
        auto state = weakState.lock();
        if (!state)
            return completion(EditorResult::failure(std::make_exception_ptr(AutomationCommandError::noEditor())));
        // The user may close the window while the image loads; only the editor still open is edited.
        std::weak_ptr<EditorViewModel> weakEditor = editor->weak_from_this();
        state->automationWaitForScreenshotImage(editor->shared_from_this(), [weakState, weakEditor, completion = std::move(completion)] {
            answer(completion, [&] {
                auto state = weakState.lock();
                auto editor = weakEditor.lock();
                if (!state || !editor || !state->automationIsOpenEditor(*editor))
                    throw AutomationCommandError::noEditor();
                return editor.get();
            });
        });
    });
}

void AppStateAutomation::automationRecognizedText(AutomationHandlerCompletion<AutomationRecognizedTextResult> completion)
{
    using Result = AutomationHandlerResult<AutomationRecognizedTextResult>;
    auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
    automationAnnotatableViewModel([weakState, completion = std::move(completion)](EditorResult found) mutable {
        EditorViewModel* editor = nullptr;
        try {
            editor = found.take();
            if (!*editor->sourceImage)
                throw screenshotEditRefusal("the screenshot's image is not loaded yet");
            if (!editor->screenshot().textRecognition().prepareForUserInitiatedRecognition())
                throw screenshotEditRefusal("text recognition is unavailable: it is off in Settings, or the recognizer could not start on this computer");
        } catch (...) {
            return completion(Result::failure(std::current_exception()));
        }
        auto state = weakState.lock();
        if (!state)
            return completion(Result::failure(std::make_exception_ptr(AutomationCommandError::noEditor())));
        const Uuid projectID = editor->editorSessionID;
        startRecognitionIfNeeded(*editor);
        std::weak_ptr<EditorViewModel> weakEditor = editor->weak_from_this();
        state->automationWaitForTextRecognition(editor->shared_from_this(),
            [weakState, weakEditor, projectID, completion = std::move(completion)](AutomationHandlerResult<AutomationDone> waited) {
                answer(completion, [&] {
                    waited.take();
                    auto state = weakState.lock();
                    auto editor = weakEditor.lock();
                    if (!state || !editor || !state->automationIsOpenEditor(*editor))
                        throw AutomationCommandError::noEditor();
                    if (editor->project->textRecognitionAvailabilityHint == TextRecognitionAvailabilityHint::unavailable)
                        throw screenshotEditRefusal("text recognition failed on this screenshot");
                    return AutomationRecognizedTextResult { projectID, recognizedText(*editor) };
                });
            });
    });
}

void AppStateAutomation::automationWaitForTextRecognition(const std::shared_ptr<EditorViewModel>& editor,
    AutomationHandlerCompletion<AutomationDone> done)
{
    if (!editor || *editor->screenshot().textRecognition().recognizedTextScanCompleted())
        return done(AutomationHandlerResult<AutomationDone>::success({}));
    pollForTextRecognition(editor, 0, std::move(done));
}

// Steps are counted, not clock time, so a late wake-up never shortens the wait; a timeout leaves the
// editor's recognition running to its end.
void AppStateAutomation::pollForTextRecognition(std::weak_ptr<EditorViewModel> editor, int steps, AutomationHandlerCompletion<AutomationDone> done)
{
    using Result = AutomationHandlerResult<AutomationDone>;
    auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
    environment().mainExecutor.postAfter(editorPollMilliseconds / 1000.0, [weakState, editor, steps, done = std::move(done)]() mutable {
        auto state = weakState.lock();
        auto model = editor.lock();
        const int waited = steps + 1;
        // A closed editor ends the wait; the caller's check of the open editor answers for it.
        if (!state || !model || *model->screenshot().textRecognition().recognizedTextScanCompleted())
            return done(Result::success({}));
        if (waited >= textRecognitionMaximumPolls)
            return done(Result::failure(std::make_exception_ptr(screenshotEditRefusal("timed out waiting for text recognition"))));
        state->pollForTextRecognition(editor, waited, std::move(done));
    });
}

void AppStateAutomation::automationEditScreenshot(std::function<void(EditorViewModel&)> edit, AutomationHandlerCompletion<AutomationProjectInfo> completion)
{
    auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
    automationAnnotatableViewModel([weakState, edit = std::move(edit), completion = std::move(completion)](EditorResult found) {
        answer(completion, [&] {
            EditorViewModel& editor = *found.take();
            auto state = weakState.lock();
            if (!state)
                throw AutomationCommandError::noEditor();
            edit(editor);
            return state->automationProjectInfo(editor);
        });
    });
}

void AppStateAutomation::automationAddAnnotation(const AutomationAnnotationRequest& request, AutomationHandlerCompletion<AutomationProjectInfo> completion)
{
    automationEditScreenshot(
        [request](EditorViewModel& editor) {
            const Annotation annotation = automationMakeAnnotation(request, editor);
            editor.performAsSingleUndoStep([&] {
                if (auto prepared = editor.annotations().prepareVideoAnnotation(annotation))
                    editor.annotations().insertPreparedAnnotation(*prepared);
            });
        },
        std::move(completion));
}

void AppStateAutomation::automationRemoveAnnotation(const std::string& id, AutomationHandlerCompletion<AutomationProjectInfo> completion)
{
    automationEditScreenshot(
        [id](EditorViewModel& editor) {
            const auto found = Uuid::fromString(trimmedWhitespaceAndNewlines(id));
            const auto& annotations = editor.project->annotations;
            if (!found || std::ranges::none_of(annotations, [&](const Annotation& annotation) { return annotation.id == *found; }))
                throw screenshotEditRefusal("unknown annotation id: " + id);
            editor.performAsSingleUndoStep([&] { editor.annotations().removeAnnotation(*found); });
        },
        std::move(completion));
}

void AppStateAutomation::automationAddMosaicRegion(const AutomationRectInfo& rect, AutomationHandlerCompletion<AutomationProjectInfo> completion)
{
    automationEditScreenshot(
        [rect](EditorViewModel& editor) {
            const Rect region = automationNormalizedRect({ rect.x, rect.y, rect.width, rect.height }, "rect");
            // The editor has its own lower bound on a region's size, which only its answer tells.
            if (!editor.performAsSingleUndoStep([&] { return editor.annotations().addMosaicRegion(region); }))
                throw screenshotEditRefusal("no mosaic region was added: \"rect\" must be wider and taller than 0.005 of the image (got "
                    + NumberText::shortest(region.width) + " x " + NumberText::shortest(region.height) + ")");
        },
        std::move(completion));
}

void AppStateAutomation::automationRemoveMosaicRegion(double index, AutomationHandlerCompletion<AutomationProjectInfo> completion)
{
    automationEditScreenshot(
        [index](EditorViewModel& editor) {
            const std::size_t count = editor.annotations().mosaicRegions()->size();
            if (!isValidMosaicIndex(index, count)) {
                if (count == 0)
                    throw screenshotEditRefusal("this project has no mosaic regions to remove");
                throw screenshotEditRefusal("\"index\" " + NumberText::shortest(index) + " is out of range: this project has " + std::to_string(count)
                    + " (indices 0..." + std::to_string(count - 1) + ")");
            }
            editor.performAsSingleUndoStep([&] { editor.annotations().removeMosaicRegion(static_cast<std::int64_t>(index)); });
        },
        std::move(completion));
}

}
