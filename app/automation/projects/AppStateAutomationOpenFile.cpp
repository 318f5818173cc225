#include "app/automation/AppStateAutomation.h"

#include "app/automation/ledgers/AutomationProcessFilePath.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/saving/ProjectOpening.h"
#include "app/state/importer/MediaImporter.h"
#include "app/state/imports/MediaImportFiles.h"
#include "app/state/projects/ProjectOpener.h"
#include "app/state/screenshots/ProtectedInput.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/image/ImageThumbnail.h"
#include "platform/media/core/MediaError.h"
#include "platform/media/readers/MovieDurationProbe.h"
#include "platform/text/TextTrimming.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

namespace kestrovane {

namespace {

using Opened = AutomationHandlerResult<AutomationOpenedFile>;
using Validated = AutomationHandlerResult<AutomationDone>;

bool isProjectPackagePath(std::string_view path)
{
    std::string extension = Url::fileUrl(path).pathExtension();
    std::ranges::transform(extension, extension.begin(), [](unsigned char character) { return std::tolower(character); });
    return extension == AutomationFilePath::projectPackageExtension;
}

// Links followed, as the open itself will follow them. A file this process may not examine counts as
// missing: an agent learns nothing about what lies behind a folder it cannot read.
bool existsAt(const std::string& path)
{
    struct stat status {};
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &status) == 0;
}

std::string pathOf(const Url& url)
{
    return url.localFilePath().value_or(url.path());
}

// Runs on a worker: nothing here may touch the state.
void validateImportableMediaFile(const std::filesystem::path& path)
{
    if (ImageThumbnail::isReadableSourceImageFile(path)) {
        if (!MediaImportFiles::loadEditableImportedImage(Url::fileUrl(path.native())))
            throw AutomationCommandError::openFailed("the image could not be decoded");
        return;
    }
    // One pass over the container answers both what the tracks and what the duration would say.
    MovieProbe probe;
    try {
        probe = readMovieProbe(path);
    } catch (const AutomationCommandError&) {
        throw;
    } catch (const std::exception& error) {
        throw AutomationCommandError::openFailed(errorDescription(error));
    }
    if (!probe.hasVideoStream || !probe.duration)
        throw AutomationCommandError::openFailed("the video has no playable video track");
}

}

// One open in progress. The protection ends before the answer goes out, on every way out.
struct AppStateAutomation::OpenRun {
    AutomationHandlerCompletion<AutomationOpenedFile> completion;
    Url url;
    std::string normalizedPath;
    bool isImage = false;
    std::unique_ptr<ProtectedInput> protection;

    void answer(Opened result)
    {
        protection.reset();
        completion(std::move(result));
    }
    void fail(const AutomationCommandError& error) { answer(Opened::failure(std::make_exception_ptr(error))); }
};

void AppStateAutomation::automationOpenFile(const std::string& path, AutomationHandlerCompletion<AutomationOpenedFile> completion)
{
    // Before the path is looked at, so that a recording hides even whether a file exists.
    if (isCaptureOwningScreen())
        return completion(Opened::failure(std::make_exception_ptr(AutomationCommandError::busy())));
    const auto trimmed = trimmedWhitespaceAndNewlines(path);
    std::string normalized = automationNormalizedPath(trimmed, AutomationFilePathPurpose::general);
    // A package is opened under the name it was given, so that its editor keeps that name; anything
    // else is read through its links.
    const bool isPackage = isProjectPackagePath(normalized);
    if (!isPackage)
        normalized = automationNormalizedPath(trimmed, AutomationFilePathPurpose::existingInput);
    if (!existsAt(normalized))
        return completion(Opened::failure(std::make_exception_ptr(AutomationCommandError::fileNotFound(normalized))));

    auto run = std::make_shared<OpenRun>();
    run->completion = std::move(completion);
    run->url = Url::fileUrl(normalized);
    run->normalizedPath = normalized;
    run->protection = std::make_unique<ProtectedInput>(run->url, isPackage);
    if (!run->protection->isGranted())
        return run->fail(AutomationCommandError::openFailed("the file is being written by another Kestrovane operation"));

    if (isPackage) {
        std::optional<Uuid> sessionID;
        try {
            sessionID = automationOpenProjectBundle(run->url);
        } catch (...) {
            return run->answer(Opened::failure(std::current_exception()));
        }
        return bindOpenedEditor(run, *sessionID);
    }
    run->isImage = ImageThumbnail::isReadableSourceImageFile(normalized);
    if (!run->isImage && !mediaImporter().isVideoImportURL(run->url))
        return run->fail(AutomationCommandError::unsupportedFileType(normalized));

    auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
    automationValidateImportableMedia(run->url, [weakState, run](Validated validated) {
        try {
            validated.take();
        } catch (...) {
            return run->answer(Opened::failure(std::current_exception()));
        }
        auto state = weakState.lock();
        if (!state)
            return run->fail(AutomationCommandError::openFailed("the application is shutting down"));
        // Requests and the user ran meanwhile: a recording may own the screen now.
        if (state->isCaptureOwningScreen())
            return run->fail(AutomationCommandError::busy());
        state->importOpenedMedia(run);
    });
}

void AppStateAutomation::importOpenedMedia(const std::shared_ptr<OpenRun>& run)
{
    if (run->isImage)
        return openedEditor(run, mediaImporter().importImageForEditing(run->url, false, true));
    auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
    mediaImporter().importVideoForEditing(run->url, false, true, [weakState, run](std::optional<Uuid> sessionID) {
        if (auto state = weakState.lock())
            return state->openedEditor(run, sessionID);
        run->fail(AutomationCommandError::openFailed("the application is shutting down"));
    });
}

void AppStateAutomation::openedEditor(const std::shared_ptr<OpenRun>& run, const std::optional<Uuid>& sessionID)
{
    if (sessionID)
        return bindOpenedEditor(run, *sessionID);
    // The import refuses without a word when the screen became busy; say so rather than blame the editor.
    if (isCaptureOwningScreen())
        return run->fail(AutomationCommandError::busy());
    run->fail(AutomationCommandError::openFailed("the editor could not be opened"));
}

void AppStateAutomation::bindOpenedEditor(const std::shared_ptr<OpenRun>& run, const Uuid& projectID)
{
    automationBinding().awaitProjectRegistration(projectID);
    auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
    automationWaitForEditorViewModel(std::optional<Uuid>(projectID), openedFileEditorTimeoutMilliseconds,
        [weakState, run, projectID](std::shared_ptr<EditorViewModel> editor) {
            auto state = weakState.lock();
            if (!state)
                return run->fail(AutomationCommandError::openFailed("the application is shutting down"));
            const auto identity = state->environment().editorWindows.automationOpenedFileURL(projectID);
            if (!identity)
                return run->fail(AutomationCommandError::openFailed("the editor did not retain the opened file identity"));
            // Without its model the session stays pending; the next status or lookup pins it.
            if (editor)
                state->automationBinding().pinProject(projectID);
            std::string reported = run->isImage ? run->normalizedPath : pathOf(*identity);
            run->answer(Opened::success({ state->automationRecordingStatus(), std::move(reported) }));
        });
}

Uuid AppStateAutomation::automationOpenProjectBundle(const Url& at)
{
    if (isCaptureOwningScreen())
        throw AutomationCommandError::busy();
    std::optional<ProjectDocument> document;
    try {
        document = ProjectOpening::loadProjectDocument(at, *environment().preferences);
    } catch (...) {
        const auto error = std::current_exception();
        services().reportProjectFailure(HandledDiagnostics::ProjectOperation::open, error);
        throw AutomationCommandError::openFailed(errorDescription(error));
    }
    const auto sessionID = projectOpener().presentProjectDocument(*document, at);
    if (!sessionID)
        throw AutomationCommandError::openFailed("the editor could not be opened");
    return *sessionID;
}

void AppStateAutomation::automationValidateImportableMedia(const Url& at, AutomationHandlerCompletion<AutomationDone> done)
{
    MainExecutor& mainExecutor = environment().mainExecutor;
    environment().workers.submit([path = std::filesystem::path(pathOf(at)), done = std::move(done), &mainExecutor] {
        std::exception_ptr failure;
        try {
            validateImportableMediaFile(path);
        } catch (...) {
            failure = std::current_exception();
        }
        mainExecutor.post([done, failure] { done(failure ? Validated::failure(failure) : Validated::success({})); });
    });
}

}
