#include "app/state/AppState.h"
#include "app/state/AppStateInBackground.h"

#include "app/state/errors/AppErrorQueue.h"
#include "app/state/imports/MediaImportFiles.h"
#include "app/state/screenshots/MediaImportError.h"
#include "app/state/screenshots/ProtectedInput.h"
#include "app/state/screenshots/ScreenshotProject.h"
#include "platform/image/ImageThumbnail.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

MediaImportError::MediaImportError(Kind kind)
    : Error("invalid_video", "The file has no video stream or no usable duration")
    , m_kind(kind)
{
}

namespace {

using Resolution = ScreenshotCaptureSession::ScreenshotPreviewTransitionResolution;

const Log& movieImportLog()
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

bool AppState::isVideoImportURL(const Url& url) const
{
    return MediaImportFiles::isVideoImportURL(url, m_environment.services.contentType);
}

void AppState::resolveImportTransition(const Uuid& transitionID, bool opened)
{
    m_screenshotCaptureSession.resolveScreenshotPreviewTransition(transitionID, opened ? Resolution::discard : Resolution::restore);
}

bool AppState::importMediaForEditing(const Url& url)
{
    if (!canBeginExternalEditorPresentation(true))
        return false;
    // One import at a time owns the hidden preview stack.
    if (m_screenshotCaptureSession.screenshotPreviewTransitionID)
        return false;
    const Uuid transitionID = beginScreenshotPreviewTransition(true);
    if (isReadableImage(url)) {
        const bool opened = importImageForEditing(url, true, false).has_value();
        resolveImportTransition(transitionID, opened);
        return opened;
    }
    onMain([url, transitionID](AppState& state) {
        state.importVideoForEditing(url, true, false, [weakState = state.weak_from_this(), transitionID](std::optional<Uuid> session) {
            if (auto state = weakState.lock())
                state->resolveImportTransition(transitionID, session.has_value());
        });
    });
    return true;
}

void AppState::presentMediaImportOpenPanel()
{
    if (!canBeginExternalEditorPresentation(true))
        return;
    if (m_screenshotCaptureSession.screenshotPreviewTransitionID)
        return;
    const Uuid transitionID = beginScreenshotPreviewTransition(true);
    const auto chosen = services().runMediaImportOpenPanel ? services().runMediaImportOpenPanel() : std::nullopt;
    if (!chosen || !canBeginExternalEditorPresentation(true)) {
        resolveImportTransition(transitionID, false);
        return;
    }
    onMain([url = *chosen, transitionID](AppState& state) {
        state.importChosenMedia(url, [weakState = state.weak_from_this(), transitionID](bool opened) {
            if (auto state = weakState.lock())
                state->resolveImportTransition(transitionID, opened);
        });
    });
}

void AppState::importChosenMedia(const Url& url, std::function<void(bool opened)> done)
{
    if (isReadableImage(url))
        return done(importImageForEditing(url, true, false).has_value());
    importVideoForEditing(url, true, false, [done = std::move(done)](std::optional<Uuid> session) { done(session.has_value()); });
}

void AppState::importVideoForEditing(const Url& url, bool presentsError, bool requiresHeadlessOwnership, std::function<void(std::optional<Uuid>)> done)
{
    if (!passesImportGate(presentsError, requiresHeadlessOwnership))
        return done(std::nullopt);
    // Held until the project is handed over, on every way out; the editor then takes its own.
    auto protection = std::make_shared<ProtectedInput>(url, false);
    if (!protection->isGranted()) {
        if (presentsError)
            errors().showError(Localizer::shared().localizedString(ProtectedInput::refusedMessage));
        return done(std::nullopt);
    }
    const auto path = url.localFilePath();
    inBackground<std::optional<MovieProbe>>(
        [probe = services().probeMovie, path] { return path ? probe(*path) : std::nullopt; },
        [url, presentsError, requiresHeadlessOwnership, protection, done = std::move(done)](AppState& state, std::optional<MovieProbe> probe) {
            state.continueVideoImport(url, probe, presentsError, requiresHeadlessOwnership, protection, done);
        });
}

void AppState::continueVideoImport(const Url& url, std::optional<MovieProbe> probe, bool presentsError, bool requiresHeadlessOwnership,
    std::shared_ptr<ProtectedInput> protection, std::function<void(std::optional<Uuid>)> answer)
{
    // Every way out ends the protection before it answers.
    const auto done = [protection, answer = std::move(answer)](std::optional<Uuid> session) {
        protection->release();
        answer(session);
    };
    const auto fail = [&] {
        if (presentsError)
            errors().showError(Localizer::shared().localizedString("Couldn’t import video"));
        done(std::nullopt);
    };
    if (!probe)
        return fail();
    // Time has passed while the movie was read: a recording may have started meanwhile.
    if (!passesImportGate(presentsError, requiresHeadlessOwnership))
        return done(std::nullopt);
    double duration = 0;
    try {
        duration = importableDuration(*probe);
    } catch (const MediaImportError& error) {
        movieImportLog().notice("Movie import refused", { publicField("reason", error.code()) });
        return fail();
    }

    // What every way of building the project ends with; the protection lives until then.
    auto finish = [url, done](AppState& state, Project project) {
        if (auto name = ScreenshotProject::fileBaseName(url))
            project.name = *name;
        state.transitionToEditor(project);
        done(state.editorSessionShowing(project));
    };
    auto plain = [url, duration, finish](AppState& state) {
        Project project(url, duration, *state.m_environment.preferences);
        project.recordingPixelScale = 1;
        finish(state, std::move(project));
    };
    const auto path = url.localFilePath();
    // Only a sidecar the application wrote itself is trusted; one beside a movie elsewhere could say
    // anything.
    if (!path || !services().rebuildInputSidecar || !MediaImportFiles::isInside(url, MediaImportFiles::defaultInputSidecarRoots()))
        return plain(*this);
    services().rebuildInputSidecar(*path, duration,
        [weakState = weak_from_this(), url, duration, finish, plain](std::optional<ImportedInputSidecar> sidecar) {
            auto state = weakState.lock();
            if (!state)
                return;
            if (!sidecar)
                return plain(*state);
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
            state->services().makeImportedMovieProject(std::move(input), [weakState, finish, plain](RecordingResultHandler::Outcome outcome) {
                auto state = weakState.lock();
                if (!state)
                    return;
                if (outcome.project)
                    finish(*state, std::move(*outcome.project));
                else
                    plain(*state);
            });
        });
}

}
