#include "app/state/importer/MediaImporter.h"

#include "app/state/errors/AppErrorQueue.h"
#include "app/state/imports/MediaOpenRefusal.h"
#include "app/state/imports/MediaImportFiles.h"
#include "app/state/screenshots/MediaImportError.h"
#include "app/state/screenshots/ProtectedInput.h"
#include "app/state/screenshots/ScreenshotHistory.h"
#include "app/state/screenshots/ScreenshotProject.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/model/project/Project.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/image/ImageDecodeError.h"
#include "platform/image/ImageThumbnail.h"
#include "platform/log/Log.h"
#include "platform/media/core/MediaError.h"
#include "platform/text/Localizer.h"

#include <QImage>

namespace kestrovane {

MediaImportError::MediaImportError(Kind kind)
    : Error("invalid_video", "The file has no video stream or no usable duration")
    , m_kind(kind)
{
}

namespace {

const Log& importLog()
{
    static const Log log("MediaImport");
    return log;
}

// The movie's length when it is one to import.
double importableDuration(const MovieProbe& probe)
{
    if (!probe.hasVideoStream || !probe.duration)
        throw MediaImportError(MediaImportError::Kind::invalidVideo);
    return *probe.duration;
}

bool isReadableImage(const Url& url)
{
    const auto path = url.localFilePath();
    return path && ImageThumbnail::isReadableSourceImageFile(*path);
}

}

MediaImporter::MediaImporter(Services services, Host& host)
    : m_services(std::move(services))
    , m_host(host)
{
}

bool MediaImporter::passesImportGate(bool presentsError, bool requiresHeadlessOwnership)
{
    if (requiresHeadlessOwnership)
        return !m_host.isCaptureOwningScreen();
    return m_host.canBeginExternalEditorPresentation(presentsError);
}

std::optional<Uuid> MediaImporter::editorSessionShowing(const Project& project) const
{
    const auto& editors = m_services.editorWindows;
    if (editors.hasSession(project.id))
        return project.id;
    return editors.sessionIDForSourceVideoURL(project.sourceVideoURL);
}

std::optional<Uuid> MediaImporter::importImageForEditing(const Url& url, bool presentsError, bool requiresHeadlessOwnership)
{
    if (!passesImportGate(presentsError, requiresHeadlessOwnership))
        return std::nullopt;
    const ProtectedInput protection(url, false);
    if (!protection.isGranted()) {
        if (presentsError)
            m_services.errors.showError(Localizer::shared().localizedString(ProtectedInput::refusedMessage));
        return std::nullopt;
    }
    std::shared_ptr<const QImage> image;
    try {
        const auto path = url.localFilePath();
        if (!path)
            throw ImageDecodeError(ImageDecodeError::Code::notAPicture);
        image = MediaImportFiles::readEditableImportedImage(*path);
    } catch (const ImageDecodeError& error) {
        const auto refusal = MediaOpenRefusal::forPicture(url.lastPathComponent(), error);
        importLog().notice("Picture import refused", { publicField("reason", refusal.code()) });
        if (presentsError)
            m_services.errors.showOpenFailure(refusal.alertText());
        return std::nullopt;
    }

    // The history copy outlives the imported file; when it cannot be made the project keeps the file.
    Url source = url;
    try {
        m_services.lease.requireReadyForNewOperation();
        const auto& history = m_services.screenshotHistory;
        if (!history)
            throw std::runtime_error("There is no screenshot history");
        const auto copy = history->makeHistoryURL(m_services.lease);
        history->writeImageToHistory(*image, 1, copy, false, m_services.lease);
        source = Url::fileUrl(copy.string());
    } catch (const std::exception& error) {
        importLog().notice("Imported image kept in place: it could not be copied into the screenshot history",
            { publicField("reason", error.what()) });
    }

    const auto project = ScreenshotProject::imported(source, std::move(image), ScreenshotProject::fileBaseName(url), *m_services.preferences,
        m_services.clock.wallNow());
    m_host.transitionToEditor(project);
    return editorSessionShowing(project);
}

bool MediaImporter::isVideoImportURL(const Url& url) const
{
    return MediaImportFiles::isVideoImportURL(url, m_services.contentType);
}

void MediaImporter::resolveImportTransition(const Uuid& transitionID, bool opened)
{
    m_host.resolveScreenshotPreviewTransition(transitionID, opened);
}

bool MediaImporter::importMediaForEditing(const Url& url)
{
    if (!m_host.canBeginExternalEditorPresentation(true))
        return false;
    // One import at a time owns the hidden preview stack.
    if (m_host.hasPendingScreenshotPreviewTransition())
        return false;
    const Uuid transitionID = m_host.beginScreenshotPreviewTransition(true);
    if (isReadableImage(url)) {
        const bool opened = importImageForEditing(url, true, false).has_value();
        resolveImportTransition(transitionID, opened);
        return opened;
    }
    m_host.onMain([weakImporter = weak_from_this(), url, transitionID] {
        auto importer = weakImporter.lock();
        if (!importer)
            return;
        importer->importVideoForEditing(url, true, false, [weakImporter, transitionID](std::optional<Uuid> session) {
            if (auto importer = weakImporter.lock())
                importer->resolveImportTransition(transitionID, session.has_value());
        });
    });
    return true;
}

void MediaImporter::presentMediaImportOpenPanel()
{
    if (!m_host.canBeginExternalEditorPresentation(true))
        return;
    if (m_host.hasPendingScreenshotPreviewTransition())
        return;
    const Uuid transitionID = m_host.beginScreenshotPreviewTransition(true);
    const auto& runPanel = m_services.runMediaImportOpenPanel;
    const auto chosen = runPanel ? runPanel() : std::nullopt;
    if (!chosen || !m_host.canBeginExternalEditorPresentation(true)) {
        resolveImportTransition(transitionID, false);
        return;
    }
    m_host.onMain([weakImporter = weak_from_this(), url = *chosen, transitionID] {
        auto importer = weakImporter.lock();
        if (!importer)
            return;
        importer->importChosenMedia(url, [weakImporter, transitionID](bool opened) {
            if (auto importer = weakImporter.lock())
                importer->resolveImportTransition(transitionID, opened);
        });
    });
}

void MediaImporter::importChosenMedia(const Url& url, std::function<void(bool opened)> done)
{
    if (isReadableImage(url))
        return done(importImageForEditing(url, true, false).has_value());
    importVideoForEditing(url, true, false, [done = std::move(done)](std::optional<Uuid> session) { done(session.has_value()); });
}

void MediaImporter::importVideoForEditing(const Url& url, bool presentsError, bool requiresHeadlessOwnership,
    std::function<void(std::optional<Uuid>)> done)
{
    if (!passesImportGate(presentsError, requiresHeadlessOwnership))
        return done(std::nullopt);
    // Held until the project is handed over, on every way out; the editor then takes its own.
    auto protection = std::make_shared<ProtectedInput>(url, false);
    if (!protection->isGranted()) {
        if (presentsError)
            m_services.errors.showError(Localizer::shared().localizedString(ProtectedInput::refusedMessage));
        return done(std::nullopt);
    }
    const auto path = url.localFilePath();
    auto probed = std::make_shared<Probed>();
    m_host.inBackground(
        [probe = m_services.probeMovie, path, name = url.lastPathComponent(), probed] {
            try {
                if (!path)
                    throw MediaError(MediaError::Code::openFailed, "no local file");
                probed->probe = probe(*path);
            } catch (const MediaError& error) {
                probed->refusal = MediaOpenRefusal::forMovie(path.value_or(name), error);
            } catch (const std::exception& error) {
                probed->refusal = MediaOpenRefusal::forMovie(path.value_or(name), MediaError(MediaError::Code::openFailed, error.what()));
            }
        },
        [weakImporter = weak_from_this(), url, presentsError, requiresHeadlessOwnership, protection, probed, done = std::move(done)] {
            if (auto importer = weakImporter.lock())
                importer->continueVideoImport(url, std::move(*probed), presentsError, requiresHeadlessOwnership, protection, done);
        });
}

void MediaImporter::continueVideoImport(const Url& url, Probed probed, bool presentsError, bool requiresHeadlessOwnership,
    std::shared_ptr<ProtectedInput> protection, std::function<void(std::optional<Uuid>)> answer)
{
    // Every way out ends the protection before it answers.
    const auto done = [protection, answer = std::move(answer)](std::optional<Uuid> session) {
        protection->release();
        answer(session);
    };
    const auto fail = [&](const MediaOpenRefusal& refusal) {
        importLog().notice("Movie import refused", { publicField("reason", refusal.code()) });
        if (presentsError)
            m_services.errors.showOpenFailure(refusal.alertText());
        done(std::nullopt);
    };
    if (probed.refusal)
        return fail(*probed.refusal);
    const auto& probe = probed.probe;
    // Time has passed while the movie was read: a recording may have started meanwhile.
    if (!passesImportGate(presentsError, requiresHeadlessOwnership))
        return done(std::nullopt);
    double duration = 0;
    try {
        duration = importableDuration(probe);
    } catch (const MediaImportError&) {
        return fail(MediaOpenRefusal::withoutVideo(url.localFilePath().value_or(url.lastPathComponent())));
    }

    // What every way of building the project ends with; the protection lives until then.
    auto finish = [url, done](MediaImporter& importer, Project project) {
        if (auto name = ScreenshotProject::fileBaseName(url))
            project.name = *name;
        importer.m_host.transitionToEditor(project);
        done(importer.editorSessionShowing(project));
    };
    auto plain = [url, duration, finish](MediaImporter& importer) {
        Project project(url, duration, *importer.m_services.preferences);
        project.recordingPixelScale = 1;
        finish(importer, std::move(project));
    };
    const auto path = url.localFilePath();
    // Only a sidecar the application wrote itself is trusted; one beside a movie elsewhere could say
    // anything.
    if (!path || !m_services.rebuildInputSidecar || !MediaImportFiles::isInside(url, MediaImportFiles::defaultInputSidecarRoots()))
        return plain(*this);
    m_services.rebuildInputSidecar(*path, duration,
        [weakImporter = weak_from_this(), url, duration, finish, plain](std::optional<ImportedInputSidecar> sidecar) {
            auto importer = weakImporter.lock();
            if (!importer)
                return;
            if (!sidecar)
                return plain(*importer);
            RecordingResultHandler::Input input {
                .movie = url,
                .estimatedDuration = duration,
                .cursorRecording = std::move(sidecar->cursorRecording),
                .keystrokeRecording = std::move(sidecar->keystrokeRecording),
                .isWindowCapture = sidecar->isWindowCapture,
                .preservesAlpha = sidecar->preservesAlpha,
                .recordingPixelScale = sidecar->pixelScale,
                .windowCornerRadius = sidecar->windowCornerRadius,
                .options = { .loadsActualDuration = true, .runsAutoZoom = true, .measuresWindowCorner = true },
            };
            importer->m_services.makeImportedMovieProject(std::move(input), [weakImporter, finish, plain](RecordingResultHandler::Outcome outcome) {
                auto importer = weakImporter.lock();
                if (!importer)
                    return;
                if (outcome.project)
                    finish(*importer, std::move(*outcome.project));
                else
                    plain(*importer);
            });
        });
}

}
