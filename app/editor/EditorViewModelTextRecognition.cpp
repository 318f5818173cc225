#include "app/editor/EditorViewModel.h"

#include "app/editor/ScopedFlag.h"

#include "platform/defaults/UserDefaults.h"

namespace kestrovane {

namespace {

// Long enough for the service to read a large screenshot, short enough that the tool bar does not stay
// on "scanning" when the service hangs.
constexpr double recognitionTimeout = 5;

}

bool EditorViewModel::isTextRecognitionUsable() const
{
    return AppPreferences::screenshotTextRecognitionEnabled(*m_services.userDefaults) && m_services.textRecognizer
        && m_services.textRecognizer->isRecognitionUsable();
}

void EditorViewModel::clearRecognizedTextSelection()
{
    recognizedTextSelectionRange.set(std::nullopt);
    recognizedTextSelectedFragmentIDs.set({});
}

void EditorViewModel::refreshRecognizedText()
{
    if (!isTextRecognitionUsable()) {
        recognizedTextLines.set({});
        clearRecognizedTextSelection();
        recognizedTextIsLoading.set(false);
        recognizedTextScanCompleted.set(true);
        setTextRecognitionAvailabilityHint(TextRecognitionAvailabilityHint::unavailable);
        return;
    }
    auto image = *sourceImage;
    if (!image)
        return;
    if (textRecognitionTask)
        textRecognitionTask->request_stop();
    recognizedTextIsLoading.set(true);
    recognizedTextScanCompleted.set(false);
    recognizedTextLines.set({});
    clearRecognizedTextSelection();

    std::stop_source task;
    textRecognitionTask = task;
    // The answer may come on any thread and after a newer run or an image change stopped this one, or
    // after the editor closed; only a current run's answer reaches an editor that still exists.
    m_services.textRecognizer->recognizeLines(std::move(image), recognitionTimeout, task.get_token(),
        [weakEditor = weak_from_this(), task, executor = m_services.mainExecutor](ScreenshotTextRecognizing::Result result) {
            executor->post([weakEditor, task, result = std::move(result)]() mutable {
                if (task.stop_requested())
                    return;
                if (auto editor = weakEditor.lock())
                    editor->applyTextRecognitionResult(std::move(result));
            });
        });
}

void EditorViewModel::applyTextRecognitionResult(ScreenshotTextRecognizing::Result result)
{
    if (std::holds_alternative<std::exception_ptr>(result)) {
        recognizedTextLines.set({});
        // Text seen once in this image is still there; a failed later run says nothing against it.
        if (project->textRecognitionAvailabilityHint != TextRecognitionAvailabilityHint::hasText)
            setTextRecognitionAvailabilityHint(TextRecognitionAvailabilityHint::unavailable);
        clearRecognizedTextSelection();
        recognizedTextScanCompleted.set(true);
        recognizedTextIsLoading.set(false);
        return;
    }
    const auto& recognized = std::get<std::vector<RecognizedScreenshotLine>>(result);
    std::vector<RecognizedTextLine> lines;
    lines.reserve(recognized.size());
    for (std::size_t position = 0; position < recognized.size(); ++position)
        lines.push_back(displayTextLine(recognized[position], static_cast<std::int64_t>(position)));
    const bool hasText = !lines.empty();
    recognizedTextLines.set(std::move(lines));
    setTextRecognitionAvailabilityHint(hasText ? TextRecognitionAvailabilityHint::hasText : TextRecognitionAvailabilityHint::noText);
    recognizedTextScanCompleted.set(true);
    recognizedTextIsLoading.set(false);
}

void EditorViewModel::handleSourceImageChangeForTextRecognition()
{
    if (textRecognitionTask)
        textRecognitionTask->request_stop();
    recognizedTextLines.set({});
    clearRecognizedTextSelection();
    recognizedTextIsLoading.set(false);
    recognizedTextScanCompleted.set(false);
    setTextRecognitionAvailabilityHint(TextRecognitionAvailabilityHint::unknown);
    if (*activeDrawTool == DrawTool::ocrText)
        activeDrawTool.set(std::nullopt);
}

// The hint rides in the project so that a reopened screenshot knows whether it has text, but learning it
// is no edit of the user's.
void EditorViewModel::setTextRecognitionAvailabilityHint(TextRecognitionAvailabilityHint hint)
{
    if (project->textRecognitionAvailabilityHint == hint)
        return;
    ScopedFlag suppression(suppressDirtyTracking);
    updateProject([hint](Project& changed) { changed.textRecognitionAvailabilityHint = hint; });
}

bool EditorViewModel::shouldShowTextRecognitionTool() const
{
    return project->mediaKind == MediaKind::screenshot && *sourceImage
        && AppPreferences::screenshotTextRecognitionEnabled(*m_services.userDefaults);
}

bool EditorViewModel::prepareForUserInitiatedRecognition()
{
    return AppPreferences::screenshotTextRecognitionEnabled(*m_services.userDefaults) && m_services.textRecognizer
        && m_services.textRecognizer->prepareForUserInitiatedRecognition();
}

void EditorViewModel::prepareTextRecognitionMode()
{
    if (project->mediaKind != MediaKind::screenshot)
        return;
    if (!prepareForUserInitiatedRecognition()) {
        setTextRecognitionAvailabilityHint(TextRecognitionAvailabilityHint::unavailable);
        return;
    }
    if (!*sourceImage) {
        activeDrawTool.set(std::nullopt);
        return;
    }
    if (!recognizedTextLines->empty())
        return;
    if (!*recognizedTextIsLoading)
        refreshRecognizedText();
}

TextRecognitionToolbarState EditorViewModel::textRecognitionToolbarState() const
{
    if (*recognizedTextIsLoading)
        return TextRecognitionToolbarState::scanning;
    if (!recognizedTextLines->empty())
        return TextRecognitionToolbarState::ready;
    switch (project->textRecognitionAvailabilityHint) {
    case TextRecognitionAvailabilityHint::unknown:
    case TextRecognitionAvailabilityHint::hasText:
        return TextRecognitionToolbarState::ready;
    case TextRecognitionAvailabilityHint::noText:
        return TextRecognitionToolbarState::noText;
    case TextRecognitionAvailabilityHint::unavailable:
        return TextRecognitionToolbarState::unavailable;
    }
    return TextRecognitionToolbarState::unavailable;
}

}
