#include "app/editor/screenshot/ScreenshotTextRecognition.h"

#include "app/model/project/AppPreferences.h"
#include "app/model/project/Project.h"
#include "platform/defaults/DefaultsReading.h"
#include "platform/exec/MainExecutor.h"

#include <utility>

namespace kestrovane {

namespace {

// Long enough for the service to read a large screenshot, short enough that the tool bar does not stay
// on "scanning" when the service hangs.
constexpr double recognitionTimeout = 5;

}

ScreenshotTextRecognition::ScreenshotTextRecognition(Host& host, Signal<>& objectWillChange, Services services)
    : m_host(host)
    , m_services(std::move(services))
    , m_recognizedTextLines(objectWillChange)
    , m_recognizedTextIsLoading(objectWillChange, false)
    , m_recognizedTextScanCompleted(objectWillChange, false)
    , m_recognizedTextSelectionRange(objectWillChange)
    , m_recognizedTextSelectedFragmentIDs(objectWillChange)
{
}

ScreenshotTextRecognition::~ScreenshotTextRecognition()
{
    if (m_task)
        m_task->request_stop();
}

bool ScreenshotTextRecognition::isTextRecognitionEnabled() const
{
    return AppPreferences::screenshotTextRecognitionEnabled(*m_services.preferences);
}

bool ScreenshotTextRecognition::isTextRecognitionUsable() const
{
    return isTextRecognitionEnabled() && m_services.recognizer && m_services.recognizer->isRecognitionUsable();
}

void ScreenshotTextRecognition::clearRecognizedTextSelection()
{
    m_recognizedTextSelectionRange.set(std::nullopt);
    m_recognizedTextSelectedFragmentIDs.set({});
}

void ScreenshotTextRecognition::refreshRecognizedText()
{
    if (!isTextRecognitionUsable()) {
        m_recognizedTextLines.set({});
        clearRecognizedTextSelection();
        m_recognizedTextIsLoading.set(false);
        m_recognizedTextScanCompleted.set(true);
        setTextRecognitionAvailabilityHint(TextRecognitionAvailabilityHint::unavailable);
        return;
    }
    auto image = m_host.sourceImage();
    if (!image)
        return;
    if (m_task)
        m_task->request_stop();
    m_recognizedTextIsLoading.set(true);
    m_recognizedTextScanCompleted.set(false);
    m_recognizedTextLines.set({});
    clearRecognizedTextSelection();

    std::stop_source task;
    m_task = task;
    // The answer may come on any thread and after a newer run or an image change stopped this one, or
    // after the editor closed; only a current run's answer reaches an editor that still exists.
    m_services.recognizer->recognizeLines(std::move(image), recognitionTimeout, task.get_token(),
        [self = this, lifetime = m_host.lifetime(), task, executor = m_services.mainExecutor](ScreenshotTextRecognizing::Result result) {
            executor->post([self, lifetime, task, result = std::move(result)]() mutable {
                if (task.stop_requested())
                    return;
                if (const auto held = lifetime.lock())
                    self->applyTextRecognitionResult(std::move(result));
            });
        });
}

void ScreenshotTextRecognition::applyTextRecognitionResult(ScreenshotTextRecognizing::Result result)
{
    if (std::holds_alternative<std::exception_ptr>(result)) {
        m_recognizedTextLines.set({});
        // Text seen once in this image is still there; a failed later run says nothing against it.
        if (m_host.project().textRecognitionAvailabilityHint != TextRecognitionAvailabilityHint::hasText)
            setTextRecognitionAvailabilityHint(TextRecognitionAvailabilityHint::unavailable);
        clearRecognizedTextSelection();
        m_recognizedTextScanCompleted.set(true);
        m_recognizedTextIsLoading.set(false);
        return;
    }
    const auto& recognized = std::get<std::vector<RecognizedScreenshotLine>>(result);
    std::vector<RecognizedTextLine> lines;
    lines.reserve(recognized.size());
    for (std::size_t position = 0; position < recognized.size(); ++position)
        lines.push_back(displayTextLine(recognized[position], static_cast<std::int64_t>(position)));
    const bool hasText = !lines.empty();
    m_recognizedTextLines.set(std::move(lines));
    setTextRecognitionAvailabilityHint(hasText ? TextRecognitionAvailabilityHint::hasText : TextRecognitionAvailabilityHint::noText);
    m_recognizedTextScanCompleted.set(true);
    m_recognizedTextIsLoading.set(false);
}

void ScreenshotTextRecognition::handleSourceImageChangeForTextRecognition()
{
    if (m_task)
        m_task->request_stop();
    m_recognizedTextLines.set({});
    clearRecognizedTextSelection();
    m_recognizedTextIsLoading.set(false);
    m_recognizedTextScanCompleted.set(false);
    setTextRecognitionAvailabilityHint(TextRecognitionAvailabilityHint::unknown);
    m_host.leaveTextRecognitionTool();
}

void ScreenshotTextRecognition::setTextRecognitionAvailabilityHint(TextRecognitionAvailabilityHint hint)
{
    if (m_host.project().textRecognitionAvailabilityHint == hint)
        return;
    m_host.writeTextRecognitionAvailabilityHint(hint);
}

bool ScreenshotTextRecognition::shouldShowTextRecognitionTool() const
{
    return m_host.project().mediaKind == MediaKind::screenshot && m_host.sourceImage() && isTextRecognitionEnabled();
}

bool ScreenshotTextRecognition::prepareForUserInitiatedRecognition()
{
    return isTextRecognitionEnabled() && m_services.recognizer && m_services.recognizer->prepareForUserInitiatedRecognition();
}

void ScreenshotTextRecognition::prepareTextRecognitionMode()
{
    if (m_host.project().mediaKind != MediaKind::screenshot)
        return;
    if (!prepareForUserInitiatedRecognition()) {
        setTextRecognitionAvailabilityHint(TextRecognitionAvailabilityHint::unavailable);
        return;
    }
    if (!m_host.sourceImage()) {
        m_host.clearActiveDrawTool();
        return;
    }
    if (!m_recognizedTextLines->empty())
        return;
    if (!*m_recognizedTextIsLoading)
        refreshRecognizedText();
}

TextRecognitionToolbarState ScreenshotTextRecognition::textRecognitionToolbarState() const
{
    if (*m_recognizedTextIsLoading)
        return TextRecognitionToolbarState::scanning;
    if (!m_recognizedTextLines->empty())
        return TextRecognitionToolbarState::ready;
    switch (m_host.project().textRecognitionAvailabilityHint) {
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
