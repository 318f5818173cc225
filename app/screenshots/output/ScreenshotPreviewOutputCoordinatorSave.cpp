#include "app/screenshots/output/ScreenshotPreviewOutputCoordinator.h"

#include "app/capture/merge/ExportContinuationBox.h"
#include "app/editor/windows/EditorWindowStore.h"
#include "app/model/project/AppPreferences.h"
#include "app/model/project/ScreenshotFilenameFactory.h"
#include "app/recovery/recordings/TemporaryRecordingStore.h"
#include "app/render/export/image/ImageExporter.h"
#include "app/render/export/previewsave/CapturePreviewVideoSaver.h"
#include "app/screenshots/output/CapturePreviewSaveError.h"
#include "app/screenshots/output/ScreenshotClipboardPayloadFactory.h"
#include "app/screenshots/output/ScreenshotPreviewSaveError.h"
#include "app/screenshots/shortcuts/ScreenshotPreviewPresentationState.h"
#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/durable/DurableTemporaryOutput.h"
#include "app/storage/durable/ExportError.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/FileSystem.h"
#include "platform/image/ImageFileDestination.h"
#include "platform/image/ImageThumbnail.h"
#include "platform/image/TransparentBorderTrim.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"
#include "platform/text/TextTrimming.h"

#include <algorithm>

#include <fcntl.h>

namespace kestrovane {

namespace {

const Log& capturePreviewSaveLog()
{
    static const Log log("CapturePreviewSave");
    return log;
}

std::string imageSaveFallback()
{
    return Localizer::shared().localizedString("The image couldn’t be saved");
}

std::string captureSaveFallback()
{
    return Localizer::shared().localizedString("The capture couldn’t be saved");
}

// A screenshot save carried from the main thread to the writer.
struct ScreenshotSaveRequest {
    std::shared_ptr<const QImage> image;
    Project project;
    std::filesystem::path directory;
};

// The save's temporary, removed on every way out but the commit.
DurableTemporaryOutput saveTemporary(const std::filesystem::path& preferred, FileSystem& fileSystem, UserDefaults& defaults,
    SharedRecoveryProcessLease* lease)
{
    return DurableTemporaryOutput(DurableOutputFile::temporaryReplacementURL(preferred, fileSystem, defaults, lease), fileSystem, defaults,
        [](const std::exception_ptr& error) {
            capturePreviewSaveLog().error("Preview save could not remove its temporary file", { privateField("description", errorDescription(error)) });
        });
}

// A new file with the usual mode for new files, holding the History file's bytes: the History file's
// own private mode does not come along.
bool copyIntoNewFile(const std::filesystem::path& source, const std::filesystem::path& destination, FileSystem& fileSystem)
{
    try {
        FileDescriptor from = fileSystem.openAt(AT_FDCWD, source.string(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        FileDescriptor to = fileSystem.openAt(AT_FDCWD, destination.string(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        fileSystem.copyFileData(from.get(), to.get());
        return true;
    } catch (const std::exception& error) {
        capturePreviewSaveLog().info("Preview save encodes the picture: the History file could not be copied",
            { privateField("description", errorDescription(error)) });
        return false;
    }
}

std::filesystem::path commitUnique(DurableTemporaryOutput& temporary, const std::filesystem::path& preferred, FileSystem& fileSystem, UserDefaults& defaults,
    SharedRecoveryProcessLease* lease)
{
    std::filesystem::path saved;
    try {
        saved = DurableOutputFile::commitTemporaryFileToUniqueOutput(temporary.url(), preferred, fileSystem, defaults, lease);
    } catch (...) {
        // The commit's own error says nothing the user can act on.
        temporary.remove();
        throw ScreenshotPreviewSaveError::writeFailed();
    }
    temporary.committed();
    return saved;
}

std::optional<std::string> sanitizedTrimmed(const std::string& text)
{
    const std::string trimmed(trimmedWhitespaceAndNewlines(text));
    if (trimmed.empty())
        return std::nullopt;
    return ScreenshotFilenameFactory::sanitizedCandidate(trimmed).value_or(std::string());
}

}

struct ScreenshotPreviewOutputCoordinator::RecordingPreviewSaveResult {
    std::filesystem::path savedURL;
    // The card's movie when it lies in the temporary recordings folder.
    std::optional<std::filesystem::path> temporarySourceURL;
    std::optional<ExportRecoveryWarning> recoveryWarning;
};

FileSystem& ScreenshotPreviewOutputCoordinator::fileSystem() const
{
    return m_environment.fileSystem ? *m_environment.fileSystem : FileSystem::real();
}

void ScreenshotPreviewOutputCoordinator::saveEntry(const Entry& entry, std::function<void()> onSuccess)
{
    const bool isRecording = entry.project.mediaKind == MediaKind::video;
    std::exception_ptr leaseError;
    if (!leaseIsReady(&leaseError)) {
        presentOutputError(leaseError, isRecording ? captureSaveFallback() : imageSaveFallback());
        return;
    }
    if (isRecording) {
        saveRecordingPreview(entry, std::move(onSuccess));
        return;
    }
    auto image = m_environment.stackStore.fullImage(entry.id);
    if (!image) {
        if (m_environment.reportFailure)
            m_environment.reportFailure(HandledDiagnostics::ScreenshotOperation::previewImageSave,
                std::make_exception_ptr(HandledDiagnostics::LocalError::missingPreviewImage()));
        m_environment.presentError(imageSaveFallback());
        return;
    }
    saveScreenshot(std::move(image), entry.project, std::move(onSuccess));
}

bool ScreenshotPreviewOutputCoordinator::beginSave()
{
    auto* presentation = m_environment.presentationState;
    if (presentation && presentation->saveInFlight.get())
        return false;
    if (presentation)
        presentation->saveInFlight.set(true);
    return true;
}

void ScreenshotPreviewOutputCoordinator::endSave()
{
    if (auto* presentation = m_environment.presentationState)
        presentation->saveInFlight.set(false);
}

ScreenshotPreviewOutputCoordinator::SaveFolder ScreenshotPreviewOutputCoordinator::saveFolder() const
{
    return AppPreferences::screenshotSaveFolder(m_environment.preferences);
}

void ScreenshotPreviewOutputCoordinator::announceSaved(const std::filesystem::path& saved, const SaveFolder& destination)
{
    if (destination.missingDefault && m_environment.presentNotice) {
        const auto& localizer = Localizer::shared();
        m_environment.presentNotice(localizer.localizedString("File saved"),
            fillPlaceholders(localizer.localizedString("“%@” was saved in your home folder “%@”, because your Pictures folder “%@” doesn’t exist."),
                { saved.filename().string(), destination.folder.string(), destination.missingDefault->string() }));
    }
    if (m_environment.revealSavedURLs)
        m_environment.revealSavedURLs({ saved });
}

void ScreenshotPreviewOutputCoordinator::failSave(HandledDiagnostics::ScreenshotOperation operation, const std::exception_ptr& error, const std::string& fallback)
{
    endSave();
    if (m_environment.reportFailure)
        m_environment.reportFailure(operation, error);
    presentOutputError(error, fallback);
}

// The folder is read here, once, before any file work; the writing runs on a pool thread with copies
// of what it needs.
void ScreenshotPreviewOutputCoordinator::saveScreenshot(std::shared_ptr<const QImage> image, const Project& project, std::function<void()> onSuccess)
{
    if (!beginSave())
        return;
    const SaveFolder destination = saveFolder();
    ScreenshotSaveRequest request { std::move(image), project, destination.folder };
    m_environment.workers.submit([weak = weak_from_this(), executor = &m_environment.mainExecutor, fileSystem = &fileSystem(),
                                     lease = m_environment.sharedRecoveryProcessLease, request = std::move(request), destination,
                                     onSuccess = std::move(onSuccess)]() mutable {
        if (!weak.lock())
            return;
        std::filesystem::path saved;
        std::exception_ptr error;
        try {
            saved = writeScreenshotImage(*request.image, request.project, request.directory, *fileSystem, lease);
        } catch (...) {
            error = std::current_exception();
        }
        executor->post([weak, saved = std::move(saved), error, destination, onSuccess = std::move(onSuccess)] {
            const auto self = weak.lock();
            if (!self)
                return;
            if (error)
                return self->failSave(HandledDiagnostics::ScreenshotOperation::previewImageSave, error, imageSaveFallback());
            self->endSave();
            self->announceSaved(saved, destination);
            if (onSuccess)
                onSuccess();
        });
    });
}

std::filesystem::path ScreenshotPreviewOutputCoordinator::writeScreenshotImage(const QImage& image, const Project& project,
    const std::filesystem::path& folder, FileSystem& fileSystem, SharedRecoveryProcessLease* lease)
{
    if (lease)
        lease->requireReadyForNewOperation();
    fileSystem.openOrCreateDirectories(folder, 0755);
    const std::string base
        = ScreenshotFilenameFactory::sanitizedCandidate(project.name).value_or(ScreenshotFilenameFactory::standardDefaultBase(project.createdAt));
    const std::filesystem::path preferred = folder / (base + ".png");
    const auto defaults = RecordingStorageNamespace::currentRecoveryUserDefaults();

    // A History file that is intact is the picture as captured: a copy costs one file copy and a rename.
    const auto localSource = project.sourceImageURL ? project.sourceImageURL->localFilePath() : std::nullopt;
    const std::optional<std::filesystem::path> source = localSource ? std::optional<std::filesystem::path>(*localSource) : std::nullopt;
    if (source && ImageThumbnail::isReadableSourceImageFile(*source)) {
        DurableTemporaryOutput temporary = saveTemporary(preferred, fileSystem, *defaults, lease);
        if (copyIntoNewFile(*source, temporary.url(), fileSystem))
            return commitUnique(temporary, preferred, fileSystem, *defaults, lease);
    }

    const auto trimKey = source ? ScreenshotTransparentTrimCacheKey::sourceImage(*source, image) : std::nullopt;
    const QImage trimmed = trimTransparentBorder(image, trimKey);
    if (trimmed.width() <= 0 || trimmed.height() <= 0)
        throw ScreenshotPreviewSaveError::emptyImage();
    const QImage rendered = ScreenshotClipboardPayloadFactory::renderedInSrgb(trimmed);
    DurableTemporaryOutput temporary = saveTemporary(preferred, fileSystem, *defaults, lease);
    {
        auto destination = ImageFileDestination::create(temporary.url(), ImageFileType::png);
        if (!destination)
            throw ScreenshotPreviewSaveError::couldNotCreateOutputFile();
        const double dpi = ScreenshotClipboardPayloadFactory::dpi(project.recordingPixelScale);
        if (!destination->addImageAndFinalize(rendered, ImageExporter::imageDestinationProperties(ExportFormat::png, dpi, std::nullopt)))
            throw ScreenshotPreviewSaveError::writeFailed();
    }
    return commitUnique(temporary, preferred, fileSystem, *defaults, lease);
}

std::string ScreenshotPreviewOutputCoordinator::resolvedRecordingPreviewName(const Project& project, const DefaultsReading& preferences)
{
    const auto orDefault = [&](const std::string& candidate) {
        return candidate.empty() ? ScreenshotFilenameFactory::standardDefaultBase(project.createdAt) : candidate;
    };
    if (const auto named = sanitizedTrimmed(project.name))
        return orDefault(*named);
    if (const auto movie = sanitizedTrimmed(std::filesystem::path(project.sourceVideoURL.path()).stem().string()))
        return orDefault(*movie);
    const std::string base = ScreenshotFilenameFactory::sanitizedCandidate(AppPreferences::filenameName(AppPreferences::FilenameKind::recording, preferences))
                                 .value_or("Kestrovane");
    return base + ScreenshotFilenameFactory::automaticDateTimeSuffix(project.createdAt);
}

void ScreenshotPreviewOutputCoordinator::saveRecordingPreview(const Entry& entry, std::function<void()> onSuccess)
{
    if (!beginSave())
        return;
    const SaveFolder destination = saveFolder();
    const std::filesystem::path folder = destination.folder;
    const std::filesystem::path outputURL = folder / (resolvedRecordingPreviewName(entry.project, m_environment.preferences) + ".mov");
    // What touches files before the saver runs goes to a pool thread; the saver itself starts on the
    // main thread and does its own work off it.
    m_environment.workers.submit([weak = weak_from_this(), executor = &m_environment.mainExecutor, fileSystem = &fileSystem(),
                                     lease = m_environment.sharedRecoveryProcessLease, project = entry.project, folder, outputURL, entryID = entry.id, destination,
                                     onSuccess = std::move(onSuccess)]() mutable {
        if (!weak.lock())
            return;
        std::exception_ptr error;
        try {
            if (lease)
                lease->requireReadyForNewOperation();
            const auto movie = project.sourceVideoURL.localFilePath();
            if (!movie || !fileSystem->statusAtIfPresent(AT_FDCWD, *movie))
                throw CapturePreviewSaveError::saveFailed();
            fileSystem->openOrCreateDirectories(folder, 0755);
        } catch (...) {
            error = std::current_exception();
        }
        executor->post([weak, error, project = std::move(project), outputURL, entryID, destination, onSuccess = std::move(onSuccess)]() mutable {
            const auto self = weak.lock();
            if (!self)
                return;
            if (error)
                return self->failSave(HandledDiagnostics::ScreenshotOperation::previewVideoSave, error, captureSaveFallback());
            self->startRecordingPreviewVideo(project, outputURL, entryID, destination, std::move(onSuccess));
        });
    });
}

void ScreenshotPreviewOutputCoordinator::startRecordingPreviewVideo(const Project& project, const std::filesystem::path& outputURL, const Uuid& entryID,
    const SaveFolder& destination, std::function<void()> onSuccess)
{
    MovieSaved saved = [weak = weak_from_this(), source = std::filesystem::path(project.sourceVideoURL.localFilePath().value_or(std::string())),
                       entryID, destination, onSuccess = std::move(onSuccess)](std::optional<ExportedFile> written, ExportOutcome error) {
        const auto self = weak.lock();
        if (!self)
            return;
        if (!written) {
            const auto* export_ = dynamic_cast<const ExportError*>(error.get());
            const bool passedOn = dynamic_cast<const SharedRecoveryProcessLease::LeaseError*>(error.get())
                || (export_ && export_->kind() == ExportError::Kind::outputRecoveryRequired);
            if (passedOn) {
                self->endSave();
                if (self->m_environment.reportFailure)
                    self->m_environment.reportFailure(HandledDiagnostics::ScreenshotOperation::previewVideoSave, std::make_exception_ptr(*error));
                return self->presentOutputError(*error, captureSaveFallback());
            }
            capturePreviewSaveLog().error("Preview save failed for %{private}s: %{private}s",
                { privateField("file", source.filename().string()), privateField("error", error ? errorDescription(*error) : std::string()) });
            return self->failSave(HandledDiagnostics::ScreenshotOperation::previewVideoSave, std::make_exception_ptr(CapturePreviewSaveError::saveFailed()),
                captureSaveFallback());
        }
        const TemporaryRecordingStore recordings(self->m_environment.temporaryRecordingsFolder, self->m_environment.sharedRecoveryProcessLease);
        self->finishRecordingPreviewSave({ .savedURL = written->outputURL,
                                             .temporarySourceURL = recordings.isTemporaryRecordingURL(source) ? std::optional(source) : std::nullopt,
                                             .recoveryWarning = written->recoveryWarning },
            entryID, destination, onSuccess);
    };
    const Url to = Url::fileUrl(outputURL.string());
    if (m_environment.saveRecordingMovie)
        return m_environment.saveRecordingMovie(project, to, std::move(saved));
    auto saver = std::make_shared<CapturePreviewVideoSaver>(m_environment.sharedRecoveryProcessLease,
        CapturePreviewVideoSaver::Services {
            .main = &m_environment.mainExecutor,
            .pool = &m_environment.workers,
            .temporaryRecordingStore = m_environment.temporaryRecordingsFolder
                ? std::optional(TemporaryRecordingStore(m_environment.temporaryRecordingsFolder, m_environment.sharedRecoveryProcessLease))
                : std::nullopt,
            .fileManager = &fileSystem(),
        });
    // The saver lives until it has answered.
    saver->save(project, to, {}, [saver, saved = std::move(saved)](std::optional<ExportedFile> written, ExportOutcome error) {
        saved(std::move(written), std::move(error));
    });
}

void ScreenshotPreviewOutputCoordinator::finishRecordingPreviewSave(const RecordingPreviewSaveResult& result, const Uuid& entryID,
    const SaveFolder& destination, const std::function<void()>& onSuccess)
{
    endSave();
    announceSaved(result.savedURL, destination);
    if (result.recoveryWarning && m_environment.presentNotice)
        m_environment.presentNotice(Localizer::shared().localizedString("File saved"), result.recoveryWarning->message);
    if (onSuccess)
        onSuccess();
    deleteTemporaryRecordingIfNeeded(result.temporarySourceURL, entryID);
}

// The movie stays while its card shows it or an editor uses it; the temporary-recording clean-up takes
// it later then.
void ScreenshotPreviewOutputCoordinator::deleteTemporaryRecordingIfNeeded(const std::optional<std::filesystem::path>& url, const Uuid& entryID)
{
    if (!url)
        return;
    const auto& entries = m_environment.stackStore.entries();
    if (std::ranges::any_of(entries, [&](const Entry& entry) { return entry.id == entryID; }))
        return;
    const Url movie = Url::fileUrl(url->string());
    const bool inUse = m_environment.isSourceVideoURLInUse ? m_environment.isSourceVideoURLInUse(movie) : EditorWindowStore::shared().isSourceVideoURLInUse(movie);
    if (inUse)
        return;
    const TemporaryRecordingStore recordings(m_environment.temporaryRecordingsFolder, m_environment.sharedRecoveryProcessLease);
    if (!recordings.isTemporaryRecordingURL(*url))
        return;
    try {
        recordings.deleteTemporaryRecording(*url);
    } catch (const std::exception& error) {
        capturePreviewSaveLog().info("Preview save left its temporary recording for the clean-up",
            { privateField("description", errorDescription(error)) });
    }
}

}
