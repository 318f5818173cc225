#include "app/state/flows/screenshots/ScreenshotFlow.h"

#include "app/state/AppState.h"
#include "app/state/AppStateInBackground.h"

#include "platform/diagnostics/HandledDiagnostics.h"
#include "app/state/errors/AppErrorQueue.h"
#include "app/state/flows/screenshots/PreviewRescueFile.h"
#include "app/state/screenshots/ScreenshotPreviewStacking.h"
#include "app/state/screenshots/ScreenshotProject.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/exec/Clock.h"
#include "platform/image/ImageEncoding.h"
#include "platform/image/ImageThumbnail.h"
#include "platform/paths/Paths.h"
#include "platform/text/Localizer.h"

#include <QImage>
#include <QImageReader>
#include <stdexcept>

namespace kestrovane {

namespace {

// The preview's pictures read back from the file on disk.
struct ReloadedPreview {
    std::shared_ptr<const QImage> thumbnail;
    std::shared_ptr<const QImage> fullImage;
};

ReloadedPreview reloadPreview(const std::filesystem::path& file, int maxSide)
{
    if (!ImageThumbnail::isReadableSourceImageFile(file))
        return {};
    QImageReader reader(QString::fromStdString(file.string()));
    auto full = readFirstImage(reader);
    if (!full)
        return {};
    auto thumbnail = ImageThumbnail::makeThumbnail(*full, file, maxSide);
    return { std::make_shared<const QImage>(std::move(thumbnail)), std::make_shared<const QImage>(std::move(*full)) };
}

}

void ScreenshotFlow::showCapturedImage(const ScreenshotCaptureResult& result, const std::optional<DisplayScreen>& targetScreen,
    const std::optional<ScreenshotLatencyTrace>& latencyTrace, bool isWindowCapture, double windowCornerRadius, bool windowCapturePreservesAlpha)
{
    const ScreenshotProject::Capture capture {
        .file = Url::fileUrl(result.url.string()),
        // Until the file is written the picture in memory is the only copy.
        .transientSourceImage = result.persistence ? result.image : nullptr,
        .isWindowCapture = isWindowCapture,
        .sourcePixelScale = ScreenshotProject::sourcePixelScale(result.sourcePixelScale, targetScreen),
        .windowCornerRadius = windowCornerRadius,
        .windowCapturePreservesAlpha = windowCapturePreservesAlpha,
    };
    const auto& environment = m_state.environment();
    const auto project = ScreenshotProject::captured(capture, *environment.preferences, environment.clock.wallNow());
    presentScreenshot(result.image, project, targetScreen, latencyTrace, result.persistence);
}

void ScreenshotFlow::presentScreenshot(std::shared_ptr<const QImage> image, const Project& project, const std::optional<DisplayScreen>& targetScreen,
    const std::optional<ScreenshotLatencyTrace>&, std::optional<ScreenshotCapturePersistence> persistence)
{
    m_state.hideToolbar();
    const auto& stack = m_state.environment().screenshotPreviewStack;
    if (!stack)
        return;
    const auto entryID = stack->show(image, image, project, targetScreen);
    if (!entryID)
        return;
    // The file is written only once the stack holds the entry that will point at it.
    if (persistence && persistence->startTask) {
        persistence->startTask().whenSettled([weakState = m_state.weak_from_this(), entryID = *entryID, image, project](
                                                 std::optional<std::filesystem::path> file, std::exception_ptr error) {
            if (auto state = weakState.lock())
                state->screenshotFlow().persistPresentedScreenshot(entryID, image, project, std::move(file), error);
        });
        return;
    }
    const auto file = project.sourceImageURL ? project.sourceImageURL->localFilePath() : std::nullopt;
    onMain([entryID = *entryID, image, project, file](ScreenshotFlow& flow) {
        flow.persistPresentedScreenshot(entryID, image, project, file ? std::optional<std::filesystem::path>(*file) : std::nullopt, nullptr);
    });
}

void ScreenshotFlow::persistPresentedScreenshot(const Uuid& entryID, std::shared_ptr<const QImage> image, const Project& project,
    std::optional<std::filesystem::path> file, std::exception_ptr error)
{
    if (!file || error) {
        HandledDiagnostics::screenshotFailure(HandledDiagnostics::ScreenshotOperation::historyPersistence,
            error ? error : std::make_exception_ptr(std::runtime_error("The screenshot's file was not written")));
        file = image ? rescuePresentedScreenshot(entryID, *image, project.recordingPixelScale) : std::nullopt;
        if (!file) {
            if (!image)
                m_state.errors().showError(Localizer::shared().localizedString("The screenshot couldn’t be saved"));
            return;
        }
    }
    reloadPresentedScreenshot(entryID, *file);
}

std::optional<std::filesystem::path> ScreenshotFlow::rescuePresentedScreenshot(const Uuid& entryID, const QImage& image, double sourcePixelScale)
{
    std::filesystem::path file;
    try {
        m_state.environment().lease.requireReadyForNewOperation();
        file = PreviewRescueFile::write(Paths::scratchDirectory(), image, sourcePixelScale);
    } catch (const std::exception&) {
        // The entry keeps its picture in memory: the user can still save or copy it from the preview.
        HandledDiagnostics::screenshotFailure(HandledDiagnostics::ScreenshotOperation::historyPersistence, std::current_exception());
        m_state.errors().showError(Localizer::shared().localizedString("The screenshot couldn’t be saved"));
        return std::nullopt;
    }
    const auto& stack = m_state.environment().screenshotPreviewStack;
    if (auto project = stack->entryProject(entryID); project && project->mediaKind == MediaKind::screenshot) {
        const auto url = Url::fileUrl(file.string());
        project->sourceImageURL = url;
        project->sourceVideoURL = url;
        stack->replaceEntryProject(entryID, *project);
    }
    return file;
}

void ScreenshotFlow::reloadPresentedScreenshot(const Uuid& entryID, const std::filesystem::path& file)
{
    // The file is read on the worker pool; the preview takes the pictures on the main thread, while the
    // state still exists.
    m_state.inBackground<ReloadedPreview>([file] { return reloadPreview(file, previewThumbnailMaxSide); },
        [entryID](AppState& state, ReloadedPreview reloaded) {
            if (!reloaded.thumbnail || !reloaded.fullImage)
                return;
            const auto& stack = state.environment().screenshotPreviewStack;
            stack->refreshEntry(entryID, reloaded.thumbnail, reloaded.fullImage);
            stack->clearTransientSourceImage(entryID);
        });
}

}
