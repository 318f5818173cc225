#include "app/screenshots/output/ScreenshotPreviewTextRecognitionCoordinator.h"

#include "app/screenshots/output/PreviewPasteboard.h"
#include "app/screenshots/recognition/ScreenshotTextRecognitionError.h"
#include "app/screenshots/recognition/ScreenshotTextRecognizer.h"
#include "platform/diagnostics/HandledDiagnostics.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/error/CancellationError.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/exec/WorkerPool.h"
#include "platform/text/Localizer.h"
#include "platform/text/TextTrimming.h"

namespace kestrovane {

namespace {

std::string couldNotCopyTextMessage()
{
    return Localizer::shared().localizedString("Couldn’t copy text from screenshot");
}

// The recogniser's own reason, when the error is one.
std::optional<ScreenshotTextRecognitionError::Kind> recognitionErrorKind(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ScreenshotTextRecognitionError& recognitionError) {
        return recognitionError.kind();
    } catch (...) {
        return std::nullopt;
    }
}

bool isCancellation(const std::exception_ptr& error)
{
    return recognitionErrorKind(error) == ScreenshotTextRecognitionError::Kind::cancelled || CancellationError::isCancellation(error);
}

bool isTimeOut(const std::exception_ptr& error)
{
    return recognitionErrorKind(error) == ScreenshotTextRecognitionError::Kind::timedOut;
}

}

ScreenshotPreviewTextRecognitionCoordinator::Recognition ScreenshotPreviewTextRecognitionCoordinator::Recognition::of(
    std::shared_ptr<ScreenshotTextRecognizer> recognizer)
{
    return {
        .isAvailable = [recognizer] { return recognizer->isAvailable(); },
        .prepareForUserInitiatedRecognition = [recognizer] { return recognizer->prepareForUserInitiatedRecognition(); },
        .containsText = [recognizer](const QImage& image) { return recognizer->containsText(image); },
        .recognizeText = [recognizer](const QImage& image, double timeout) { return recognizer->recognizeText(image, timeout); },
    };
}

std::shared_ptr<ScreenshotPreviewTextRecognitionCoordinator> ScreenshotPreviewTextRecognitionCoordinator::make(Environment environment)
{
    return std::shared_ptr<ScreenshotPreviewTextRecognitionCoordinator>(new ScreenshotPreviewTextRecognitionCoordinator(std::move(environment)));
}

ScreenshotPreviewTextRecognitionCoordinator::ScreenshotPreviewTextRecognitionCoordinator(Environment environment)
    : m_environment(std::move(environment))
{
}

// Running jobs are not stopped: they hold the coordinator weakly and end without effect.
ScreenshotPreviewTextRecognitionCoordinator::~ScreenshotPreviewTextRecognitionCoordinator() = default;

void ScreenshotPreviewTextRecognitionCoordinator::prepareRecognizedTextAvailability(const Entry& entry)
{
    const auto hint = entry.project.textRecognitionAvailabilityHint;
    if (entry.project.mediaKind != MediaKind::screenshot || hint == TextRecognitionAvailabilityHint::hasText
        || hint == TextRecognitionAvailabilityHint::noText)
        return;
    auto& store = m_environment.stackStore;
    if (!m_environment.recognition.isAvailable()) {
        store.updateTextRecognitionAvailability(entry.id, TextRecognitionAvailabilityHint::unavailable);
        return;
    }
    auto image = store.fullImage(entry.id);
    if (!image) {
        store.updateTextRecognitionAvailability(entry.id, TextRecognitionAvailabilityHint::unavailable);
        return;
    }
    if (const auto running = m_textRecognitionAvailabilityTasks.find(entry.id); running != m_textRecognitionAvailabilityTasks.end())
        running->second->request_stop();
    auto job = std::make_shared<std::stop_source>();
    m_textRecognitionAvailabilityTasks[entry.id] = job;
    m_environment.workers.submit([weak = weak_from_this(), executor = &m_environment.mainExecutor, containsText = m_environment.recognition.containsText,
                                     image = std::move(image), id = entry.id, job = std::move(job)] {
        bool found = false;
        std::exception_ptr error;
        try {
            found = containsText(*image);
        } catch (...) {
            error = std::current_exception();
        }
        executor->post([weak, id, job, error, found] {
            if (const auto self = weak.lock())
                self->finishAvailabilityCheck(id, *job, error, found);
        });
    });
}

void ScreenshotPreviewTextRecognitionCoordinator::finishAvailabilityCheck(const Uuid& id, const std::stop_source& job,
    const std::exception_ptr& error, bool containsText)
{
    // The slot goes whatever job holds it now, as a check that was replaced also ends its slot.
    m_textRecognitionAvailabilityTasks.erase(id);
    if (job.stop_requested() || (error && isCancellation(error)))
        return;
    const auto hint = error ? TextRecognitionAvailabilityHint::unavailable
        : containsText      ? TextRecognitionAvailabilityHint::hasText
                            : TextRecognitionAvailabilityHint::noText;
    m_environment.stackStore.updateTextRecognitionAvailability(id, hint);
}

void ScreenshotPreviewTextRecognitionCoordinator::copyRecognizedTextToClipboard(const Entry& entry)
{
    // The card's spinner started with the request, so a refusal still ends with an outcome: none of
    // the three, as the lease's message is already shown.
    if (!leaseIsReady()) {
        postOutcome(entry.id, false, false, false);
        return;
    }
    if (entry.project.mediaKind != MediaKind::screenshot)
        return;
    if (!m_environment.recognition.prepareForUserInitiatedRecognition()) {
        postOutcome(entry.id, false, false, true);
        return;
    }
    auto image = m_environment.stackStore.fullImage(entry.id);
    if (!image) {
        reportFailure(std::make_exception_ptr(HandledDiagnostics::LocalError::missingPreviewImage()));
        m_environment.presentError(couldNotCopyTextMessage());
        postOutcome(entry.id, false, false, true);
        return;
    }
    if (m_textRecognitionTask)
        m_textRecognitionTask->request_stop();
    const Uuid token = Uuid::random();
    auto job = std::make_shared<std::stop_source>();
    m_textRecognitionTask = job;
    m_textRecognitionTaskEntryID = entry.id;
    m_textRecognitionTaskToken = token;
    m_environment.workers.submit([weak = weak_from_this(), executor = &m_environment.mainExecutor,
                                     recognizeText = m_environment.recognition.recognizeText, image = std::move(image), id = entry.id, token,
                                     job = std::move(job)] {
        std::string text;
        std::exception_ptr error;
        try {
            text = recognizeText(*image, copyTextTimeout);
        } catch (...) {
            error = std::current_exception();
        }
        executor->post([weak, id, token, job, error, text = std::move(text)] {
            if (const auto self = weak.lock())
                self->finishCopy(id, token, *job, error, text);
        });
    });
}

void ScreenshotPreviewTextRecognitionCoordinator::finishCopy(const Uuid& id, const Uuid& token, const std::stop_source& job,
    const std::exception_ptr& error, const std::string& text)
{
    clearCopyTaskIfCurrent(id, token);
    if (job.stop_requested() || (error && isCancellation(error)))
        return;
    if (error) {
        // A slow service is not a failure worth reporting; every other one is.
        if (!isTimeOut(error))
            reportFailure(error);
        postOutcome(id, false, false, true);
        return;
    }
    if (!leaseIsReady()) {
        postOutcome(id, false, false, false);
        return;
    }
    writeRecognizedText(id, std::string(trimmedWhitespaceAndNewlines(text)));
}

void ScreenshotPreviewTextRecognitionCoordinator::writeRecognizedText(const Uuid& id, const std::string& trimmed)
{
    if (trimmed.empty()) {
        postOutcome(id, false, true, false);
        return;
    }
    m_environment.pasteboard.clearContents();
    if (m_environment.pasteboard.writeText(trimmed)) {
        postOutcome(id, true, false, false);
        return;
    }
    reportFailure(std::make_exception_ptr(HandledDiagnostics::LocalError::pasteboardWriteFailed()));
    m_environment.presentError(couldNotCopyTextMessage());
    postOutcome(id, false, false, false);
}

void ScreenshotPreviewTextRecognitionCoordinator::clearCopyTaskIfCurrent(const Uuid& id, const Uuid& token)
{
    if (m_textRecognitionTaskEntryID != id || m_textRecognitionTaskToken != token)
        return;
    m_textRecognitionTask.reset();
    m_textRecognitionTaskEntryID.reset();
    m_textRecognitionTaskToken.reset();
}

void ScreenshotPreviewTextRecognitionCoordinator::cancelTextRecognition(const Uuid& id)
{
    if (m_textRecognitionTaskEntryID == id) {
        if (m_textRecognitionTask)
            m_textRecognitionTask->request_stop();
        m_textRecognitionTask.reset();
        m_textRecognitionTaskEntryID.reset();
        m_textRecognitionTaskToken.reset();
    }
    if (const auto running = m_textRecognitionAvailabilityTasks.find(id); running != m_textRecognitionAvailabilityTasks.end()) {
        running->second->request_stop();
        m_textRecognitionAvailabilityTasks.erase(running);
    }
}

void ScreenshotPreviewTextRecognitionCoordinator::cancelAllTextRecognition()
{
    if (m_textRecognitionTask)
        m_textRecognitionTask->request_stop();
    m_textRecognitionTask.reset();
    m_textRecognitionTaskEntryID.reset();
    m_textRecognitionTaskToken.reset();
    for (const auto& [id, job] : m_textRecognitionAvailabilityTasks)
        job->request_stop();
    m_textRecognitionAvailabilityTasks.clear();
}

bool ScreenshotPreviewTextRecognitionCoordinator::leaseIsReady()
{
    if (!m_environment.sharedRecoveryProcessLease)
        return true;
    try {
        m_environment.sharedRecoveryProcessLease->requireReadyForNewOperation();
        return true;
    } catch (const std::exception& error) {
        m_environment.presentError(errorDescription(error));
        return false;
    }
}

void ScreenshotPreviewTextRecognitionCoordinator::postOutcome(const Uuid& id, bool copied, bool noTextFound, bool textUnavailable)
{
    m_environment.notifications.post(didFinishTextRecognitionNotification,
        ScreenshotPreviewTextRecognitionOutcome { .entryID = id.string(), .copied = copied, .noTextFound = noTextFound, .textUnavailable = textUnavailable });
}

void ScreenshotPreviewTextRecognitionCoordinator::reportFailure(const std::exception_ptr& error)
{
    m_environment.reportFailure(HandledDiagnostics::ScreenshotOperation::clipboardCopy, error);
}

}
