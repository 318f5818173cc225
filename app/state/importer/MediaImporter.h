#pragma once

#include "app/state/imports/MediaOpenRefusal.h"
#include "app/state/recorders/ImportedInputSidecar.h"
#include "app/state/recorders/RecordingResultHandler.h"
#include "app/state/screenshots/ContentType.h"
#include "platform/fs/Url.h"
#include "platform/media/readers/MovieDurationProbe.h"
#include "platform/uuid/Uuid.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace kestrovane {

class AppErrorQueue;
class Clock;
class EditorWindowStoring;
class ProtectedInput;
class ScreenshotHistory;
class SharedRecoveryProcessLease;
class UserDefaults;
struct Project;

// Pictures and movies opened for editing: dropped, chosen in the open panel, or asked for by
// automation. A picture opens as a screenshot project, a movie as a project of its own, each in an
// editor. Every step that waits goes through its host, which drops it once the application state is
// gone. Owned by the application state. Main thread only.
class MediaImporter : public std::enable_shared_from_this<MediaImporter> {
public:
    // What the importer needs of the machine; all outlive it. The functions are the state's services,
    // read when an import runs.
    struct Services {
        const Clock& clock;
        SharedRecoveryProcessLease& lease;
        const EditorWindowStoring& editorWindows;
        AppErrorQueue& errors;
        const std::shared_ptr<UserDefaults>& preferences;
        const std::shared_ptr<ScreenshotHistory>& screenshotHistory;
        const std::function<std::optional<ContentType>(const Url&)>& contentType;
        const std::function<std::optional<Url>()>& runMediaImportOpenPanel;
        // Throws MediaError with the reason the movie cannot be read.
        const std::function<MovieProbe(const std::filesystem::path&)>& probeMovie;
        const std::function<void(const std::filesystem::path&, double, std::function<void(std::optional<ImportedInputSidecar>)>)>&
            rebuildInputSidecar;
        const std::function<void(RecordingResultHandler::Input, RecordingResultHandler::Completion)>& makeImportedMovieProject;
    };

    // What the importer needs of the rest of the application state.
    class Host {
    public:
        virtual bool canBeginExternalEditorPresentation(bool presentsError) = 0;
        // A recording or a screenshot surface owns the screen.
        virtual bool isCaptureOwningScreen() const = 0;
        virtual bool hasPendingScreenshotPreviewTransition() const = 0;
        virtual Uuid beginScreenshotPreviewTransition(bool settlesPendingAreaSelection) = 0;
        // Discards the hidden preview when an editor opened, else restores it.
        virtual void resolveScreenshotPreviewTransition(const Uuid& transitionID, bool discard) = 0;
        virtual void transitionToEditor(const Project&) = 0;
        // Runs the work in a main-thread task while the state exists.
        virtual void onMain(std::function<void()> work) = 0;
        // Runs the work on the worker pool, then its continuation on the main thread while the state
        // exists.
        virtual void inBackground(std::function<void()> work, std::function<void()> then) = 0;

    protected:
        ~Host() = default;
    };

    MediaImporter(Services, Host&);
    MediaImporter(const MediaImporter&) = delete;
    MediaImporter& operator=(const MediaImporter&) = delete;

    // Whether the file is a movie to import by the state's media types (MediaImportFiles says how).
    bool isVideoImportURL(const Url&) const;
    // A dropped or opened file: a readable picture is imported as one, anything else as a movie (started
    // in the background). False when the import could not begin or the picture did not open.
    bool importMediaForEditing(const Url&);
    // Asks for a picture or movie to import and imports it.
    void presentMediaImportOpenPanel();
    // Opens the picture in an editor as a screenshot project, copied into the screenshot history when
    // that works. Answers the editor's session; none when nothing opened (told the user when asked).
    std::optional<Uuid> importImageForEditing(const Url&, bool presentsError, bool requiresHeadlessOwnership);
    // Opens the movie in an editor; its sidecar's cursor and keystroke data come along only when it
    // lies in a trusted folder. `done` gets the editor's session, none when nothing opened.
    void importVideoForEditing(const Url&, bool presentsError, bool requiresHeadlessOwnership, std::function<void(std::optional<Uuid>)> done);

private:
    // Whether an import may begin (and, after loading, still go on): for automation, no recording and no
    // screenshot surface owns the screen; otherwise an editor may be presented.
    bool passesImportGate(bool presentsError, bool requiresHeadlessOwnership);
    // The session that shows the project just handed to the editor: its own, else the one that holds its
    // source video.
    std::optional<Uuid> editorSessionShowing(const Project&) const;
    // The imported file opens as a picture when it is one, else as a movie; `done` gets whether an
    // editor opened.
    void importChosenMedia(const Url&, std::function<void(bool opened)> done);
    // Ends the import's preview transition: discarded when an editor opened, restored otherwise.
    void resolveImportTransition(const Uuid& transitionID, bool opened);
    // What the probe of a movie gave: its container, or why it is refused.
    struct Probed {
        MovieProbe probe;
        std::optional<MediaOpenRefusal> refusal;
    };
    void continueVideoImport(const Url&, Probed, bool presentsError, bool requiresHeadlessOwnership,
        std::shared_ptr<ProtectedInput> protection, std::function<void(std::optional<Uuid>)> done);

    Services m_services;
    Host& m_host;
};

}
