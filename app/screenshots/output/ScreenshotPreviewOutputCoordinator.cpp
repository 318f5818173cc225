#include "app/screenshots/output/ScreenshotPreviewOutputCoordinator.h"

#include "app/screenshots/output/PreviewPasteboard.h"
#include "app/screenshots/output/ScreenshotClipboardDataProvider.h"
#include "app/screenshots/output/ScreenshotClipboardPayloadFactory.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/exec/WorkerPool.h"
#include "platform/paths/Paths.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

namespace {

std::string couldNotCopyMessage()
{
    return Localizer::shared().localizedString("Couldn’t copy to clipboard");
}

}

std::shared_ptr<ScreenshotPreviewOutputCoordinator> ScreenshotPreviewOutputCoordinator::make(Environment environment)
{
    return std::shared_ptr<ScreenshotPreviewOutputCoordinator>(new ScreenshotPreviewOutputCoordinator(std::move(environment)));
}

ScreenshotPreviewOutputCoordinator::ScreenshotPreviewOutputCoordinator(Environment environment)
    : m_environment(std::move(environment))
{
}

const std::shared_ptr<ScreenshotPreviewTextRecognitionCoordinator>& ScreenshotPreviewOutputCoordinator::textRecognitionCoordinator()
{
    if (!m_textRecognitionCoordinator && m_environment.makeTextRecognitionCoordinator)
        m_textRecognitionCoordinator = m_environment.makeTextRecognitionCoordinator();
    return m_textRecognitionCoordinator;
}

void ScreenshotPreviewOutputCoordinator::copyScreenshotToClipboard(const Entry& entry)
{
    std::exception_ptr leaseError;
    if (!leaseIsReady(&leaseError)) {
        presentOutputError(leaseError, couldNotCopyMessage());
        return;
    }
    const auto image = m_environment.stackStore.fullImage(entry.id);
    if (!image) {
        report(std::make_exception_ptr(HandledDiagnostics::LocalError::missingPreviewImage()));
        m_environment.presentError(couldNotCopyMessage());
        return;
    }
    const std::string resolvedName = entry.project.resolvedName(m_environment.preferences);
    if (copyScreenshotWithDeferredPasteboardItem(*image, entry.project, resolvedName, entry.id))
        return;
    copyScreenshotToClipboardEager(*image, entry.project, resolvedName, entry.id);
}

bool ScreenshotPreviewOutputCoordinator::copyScreenshotWithDeferredPasteboardItem(const QImage& image, const Project& project,
    const std::string& resolvedName, const Uuid& entryID)
{
    if (!leaseIsReady())
        return false;
    auto provider = std::make_shared<ScreenshotClipboardDataProvider>(
        ScreenshotClipboardDataProvider::Values {
            .fallbackImage = image,
            .sourceImageURL = project.sourceImageURL,
            .sourcePixelScale = project.recordingPixelScale,
            .filenameBase = resolvedName,
            .temporaryDirectory = temporaryDirectory(),
            .now = m_environment.now(),
            .lease = m_environment.sharedRecoveryProcessLease,
        },
        m_environment.mainExecutor, m_environment.reportFailure);
    if (!provider->makePasteboardItem())
        return false;
    m_environment.pasteboard.clearContents();
    if (!m_environment.pasteboard.writePromisedItem(provider)) {
        m_clipboardDataProvider.reset();
        return false;
    }
    m_clipboardDataProvider = provider;
    postCopyNotification(entryID, true);
    m_environment.workers.submit([weak = weak_from_this(), executor = &m_environment.mainExecutor, provider] {
        try {
            provider->payload();
        } catch (...) {
            executor->post([weak, provider, error = std::current_exception()] {
                if (const auto self = weak.lock())
                    self->finishDeferredPreparation(provider, error);
            });
        }
    });
    return true;
}

void ScreenshotPreviewOutputCoordinator::finishDeferredPreparation(const std::shared_ptr<ScreenshotClipboardDataProvider>& provider,
    const std::exception_ptr& error)
{
    // A later copy owns the clipboard now: this one's failure no longer matters to the user.
    if (m_clipboardDataProvider != provider)
        return;
    report(error);
    presentOutputError(error, couldNotCopyMessage());
}

// The work runs on a pool thread with copies of what it needs; only the main thread touches the
// coordinator.
void ScreenshotPreviewOutputCoordinator::copyScreenshotToClipboardEager(const QImage& image, const Project& project,
    const std::string& resolvedName, const Uuid& entryID)
{
    const ScreenshotClipboardPayloadFactory::Request request { .sourcePixelScale = project.recordingPixelScale,
        .filenameBase = resolvedName,
        .temporaryDirectory = temporaryDirectory(),
        .now = m_environment.now(),
        .lease = m_environment.sharedRecoveryProcessLease };
    m_environment.workers.submit([weak = weak_from_this(), executor = &m_environment.mainExecutor, image, source = project.sourceImageURL, request,
                                     entryID] {
        if (request.lease) {
            try {
                request.lease->requireReadyForNewOperation();
            } catch (...) {
                executor->post([weak, error = std::current_exception()] {
                    if (const auto self = weak.lock())
                        self->presentOutputError(error, couldNotCopyMessage());
                });
                return;
            }
        }
        try {
            const auto resolved = ScreenshotClipboardPayloadFactory::resolveSourcePreferredImage(image, source);
            auto payload = ScreenshotClipboardPayloadFactory::make(ScreenshotClipboardPayloadFactory::trimmed(resolved), request);
            executor->post([weak, payload = std::move(payload), entryID] {
                if (const auto self = weak.lock())
                    self->writeEagerPayload(payload, entryID);
            });
        } catch (...) {
            executor->post([weak, error = std::current_exception()] {
                if (const auto self = weak.lock()) {
                    self->report(error);
                    self->presentOutputError(error, couldNotCopyMessage());
                }
            });
        }
    });
}

void ScreenshotPreviewOutputCoordinator::writeEagerPayload(const EditorClipboardPayload& payload, const Uuid& entryID)
{
    std::exception_ptr leaseError;
    if (!leaseIsReady(&leaseError)) {
        presentOutputError(leaseError, couldNotCopyMessage());
        return;
    }
    auto& pasteboard = m_environment.pasteboard;
    pasteboard.clearContents();
    if (pasteboard.writeItem(payload)) {
        postCopyNotification(entryID, true);
        return;
    }
    pasteboard.clearContents();
    if (pasteboard.writePng(payload.pngData)) {
        postCopyNotification(entryID, true);
        return;
    }
    report(std::make_exception_ptr(HandledDiagnostics::LocalError::pasteboardWriteFailed()));
    m_environment.presentError(couldNotCopyMessage());
}

void ScreenshotPreviewOutputCoordinator::presentOutputError(const std::exception_ptr& error, const std::string& fallback)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        presentOutputError(failure, fallback);
    } catch (...) {
        m_environment.presentError(fallback);
    }
}

void ScreenshotPreviewOutputCoordinator::presentOutputError(const std::exception& failure, const std::string& fallback)
{
    if (m_environment.recoveryReview.includeFailure)
        m_environment.recoveryReview.includeFailure(failure);
    const std::string message = errorDescription(failure);
    m_environment.presentError(message.empty() ? fallback : message);
}

void ScreenshotPreviewOutputCoordinator::postCopyNotification(const Uuid& entryID, bool autoDismiss)
{
    m_environment.notifications.post(didCopyNotification, ScreenshotPreviewCopyOutcome { .entryID = entryID.string(), .autoDismiss = autoDismiss });
}

bool ScreenshotPreviewOutputCoordinator::leaseIsReady(std::exception_ptr* error) const
{
    if (!m_environment.sharedRecoveryProcessLease)
        return true;
    try {
        m_environment.sharedRecoveryProcessLease->requireReadyForNewOperation();
        return true;
    } catch (...) {
        if (error)
            *error = std::current_exception();
        return false;
    }
}

std::filesystem::path ScreenshotPreviewOutputCoordinator::temporaryDirectory() const
{
    return m_environment.temporaryDirectory.empty() ? Paths::scratchDirectory() : m_environment.temporaryDirectory;
}

void ScreenshotPreviewOutputCoordinator::report(const std::exception_ptr& error)
{
    if (m_environment.reportFailure)
        m_environment.reportFailure(HandledDiagnostics::ScreenshotOperation::clipboardCopy, error);
}

}
