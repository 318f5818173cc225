#pragma once

#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "app/storage/package/ProjectBundleSave.h"
#include "app/storage/package/ProjectBundleSaveIntent.h"
#include "app/storage/package/ProjectSaveCommitToken.h"
#include "app/storage/package/ProjectSaveInputLeaseHandoff.h"
#include "app/storage/package/ProjectSaveRequestSnapshot.h"
#include "app/storage/package/QueuedProjectSaveRequest.h"
#include "platform/diagnostics/HandledDiagnostics.h"
#include "platform/fs/Url.h"
#include "platform/signal/Connection.h"
#include "platform/signal/PublishedProperty.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace kestrovane {

class EditorCore;
class ProjectSavePanel;
class ProjectSaveTask;
class RecordingRescueOperations;
class SharedRecoveryProcessLease;
struct ProjectSaveRun;

// An editor's saves: its serial save queue with the commit tokens of the packages it wrote, the
// package writer's runs on a worker, Save As through a save panel, the saves automation asks for, and
// the adoption of a saved package (the project's media and backgrounds pointed at the package's own
// copies); and whether the editor has changes no save holds yet. Main thread only, owned by its editor.
class EditorSaving {
public:
    // Callbacks come on the main thread: for a refused save before enqueueSave returns, for an accepted
    // one once it has run. A failure is shown (when asked), then handed to the failure callback, then
    // the completion is called with false; the completion comes exactly once, for an accepted save
    // before its protections are given back.
    using SaveCompletion = std::function<void(bool)>;
    using SaveFailure = std::function<void(const std::exception_ptr&)>;
    // What an automation save hands back: the saved package, or why there is none.
    using AutomationSaveResult = std::variant<Url, std::exception_ptr>;

    // What saving needs of the machine.
    struct Services {
        // Runs the package writer off the main thread.
        std::function<void(std::function<void()>)> runInBackground;
        // What the package writer needs besides the request; its authorization callback is the
        // editor's own, and its recovery lease (the process's when none) must be ready to accept a save.
        ProjectBundleIO::SaveEnvironment projectSaveEnvironment;
        // Protects a never-saved recording durably while a save reads it, and lets it go afterwards.
        std::shared_ptr<RecordingRescueOperations> recordingRescue;
        // Where Save As asks for a place; without it Save As saves nothing and its completion gets false.
        std::shared_ptr<ProjectSavePanel> savePanel;
        // The application's modal error alert; returns once the user dismissed it.
        std::function<void(const std::string& message)> presentError;
        // Puts a saved package first in the recent projects.
        std::function<void(const Url&)> noteRecentProject;
        // Tells diagnostics that a project operation ("save") failed with the error.
        std::function<void(HandledDiagnostics::ProjectOperation, const std::exception_ptr&)> reportProjectFailure;
    };

    // What saving needs of the rest of its editor.
    class Host {
    public:
        // The package the editor has open; none before its first save.
        virtual std::optional<Url> projectFileURL() const = 0;
        // The name Save As proposes.
        virtual std::string suggestedSaveName() const = 0;
        // Whether the project is a screenshot, whose package Save As offers among the pictures rather
        // than the recordings.
        virtual bool isScreenshotProject() const = 0;
        virtual bool isExportBusy() const = 0;
        // Commits pending edits for saving, then freezes what one save writes. Throws the pending-edit
        // error or the read-lease error; nothing is captured then.
        virtual ProjectSaveRequestSnapshot captureProjectSaveRequestSnapshot() = 0;
        // The saved package becomes the open one.
        virtual void openSavedPackage(const Url& package) = 0;
        // The captions follow the source video into the package; the custom background is read again.
        virtual void rebaseProjectSourceURLAfterSave(const Url& sourceVideoURL) = 0;
        virtual void reloadCustomBackgroundImage() = 0;
        // The editor's window takes over the protection of its package (without a window the leases are
        // given back), and gives back a temporary recording the save moved into it.
        virtual void handOverSavedPackage(const std::vector<ExportOutputPathRegistry::ProtectedInputLease>& installedBundleLeases,
            const Url& package) = 0;
        virtual void releaseTemporarySourceLeaseAfterSave(const Url& originalVideoURL) = 0;
        // The drafts learn of the save, and a restored draft's notice goes.
        virtual void noteSavedPackage(const Url& package, const ProjectBundleIO::SaveDestinationSnapshot&,
            std::uint64_t savedDirtyGeneration, std::uint64_t currentDirtyGeneration) = 0;
        // The drafts learn of an unsaved change.
        virtual void noteUnsavedChange() = 0;

    protected:
        ~Host() = default;
    };

    EditorSaving(EditorCore&, Host&, Services);
    ~EditorSaving();
    EditorSaving(const EditorSaving&) = delete;
    EditorSaving& operator=(const EditorSaving&) = delete;

    // Saves over the open package; without one, Save As.
    void saveProject(SaveCompletion completion = {});
    // Checks the destination and freezes the content now, then saves after every save accepted before.
    void enqueueSave(const Url& to, ProjectBundleSaveIntent intent, bool presentsFailureAlert, SaveCompletion completion = {},
        SaveFailure failure = {});
    // Shows the save failure alert, then logs the failure.
    void showSaveError(const std::exception_ptr&);
    // Save As: asks for a place in a free-standing save panel, then saves an independent copy there. The
    // completion is called exactly once: false when no save starts (recovery storage not ready, panel
    // cancelled, editor gone), else with the outcome of the save.
    void saveProjectAs(SaveCompletion completion = {});
    // Saves to the path an agent gave, with the package extension added, and resumes the caller exactly
    // once, on the main thread, with the editor's package or the error; nothing is shown to the user.
    // A destination that holds something other than the editor's own package is refused: an agent has
    // no way to confirm replacing it.
    void saveProjectForAutomation(const Url& to, ProjectBundleSaveIntent, std::function<void(AutomationSaveResult)> resume);

    // Opening another document forgets which outside files the backgrounds a save installed came from.
    void forgetBackgroundSources();

    // Unsaved changes. Every change of a tracked property counts as one, also of an equal value, unless
    // tracking is held back: an operation whose automatic change is no edit runs it withoutDirtyTracking.
    PublishedProperty<bool>& needsSave() { return m_needsSave; }
    const PublishedProperty<bool>& needsSave() const { return m_needsSave; }
    // Raised by every change; a save carries the generation of the content it froze. Unsigned: wraps.
    std::uint64_t& dirtyGeneration() { return m_dirtyGeneration; }
    std::uint64_t dirtyGeneration() const { return m_dirtyGeneration; }
    // Counts a change whether or not tracking is held back: callers that mark a change on purpose (a
    // restored draft, an applied automatic zoom) mean it even then.
    void markDirty();
    // Changes of the property count from now on.
    template<typename Property>
    void trackChanges(const Property& property)
    {
        m_trackedChanges.push_back(property.changes().connect([this](const auto&) { noteTrackedChange(); }));
    }
    // Held back from the start: changes count from the next turn of the main loop, as construction may
    // change the project (clip layout, name, padding) without that being an edit.
    void startDirtyTrackingOnNextTurn();
    bool isDirtyTrackingSuppressed() const { return m_suppressDirtyTracking; }
    void setDirtyTrackingSuppressed(bool suppressed) { m_suppressDirtyTracking = suppressed; }
    // Changes made inside do not count; the hold found on entry is put back.
    void withoutDirtyTracking(const std::function<void()>& change);

    // Raised for every accepted save request; the first is 1.
    std::uint64_t requestSequence() const { return m_requestSequence; }
    // The accepted saves that have not ended yet, for the drafts and the exports, which wait for them.
    std::int64_t projectSaveActivityCount() const { return m_projectSaveActivityCount; }
    // The newest package each queue path committed, by canonicalQueuePath().
    const std::unordered_map<std::string, ProjectSaveCommitToken>& commitTokensByPath() const { return m_commitTokensByPath; }
    // For each background a save installed, the outside file it was copied from.
    const std::unordered_map<Url, Url>& backgroundSourcesByLiveURL() const { return m_backgroundSourceByLiveURL; }

    // The URL with the project package extension added, unless its extension already is that one in
    // any letter case.
    static Url addingProjectPackageExtension(const Url&);
    // The intent a save runs with: the requested one onto the open package (its canonical URL),
    // an independent copy anywhere else.
    static ProjectBundleSaveIntent effectiveSaveIntent(ProjectBundleSaveIntent requested, const std::optional<Url>& openPackage,
        const Url& canonicalDestination);
    // The key under which saves to the URL share commit tokens: one per package, whatever its letter case
    // on a volume that folds case.
    static std::string canonicalQueuePath(const Url&);

private:
    // Writes and commits the package on a worker, then adopts it; the completion gets whether both happened.
    void performSave(const Url& to, QueuedProjectSaveRequest saveRequest,
        std::optional<ProjectBundleIO::SaveDestinationSnapshot> predecessorDestinationSnapshot,
        std::vector<ProjectSaveInputLeaseHandoff::BundleInputRebase> predecessorBundleInputRebases,
        ExportOutputPathRegistry::ProjectSaveLease projectSaveLease, bool presentsFailureAlert, SaveFailure failure,
        SaveCompletion completion);
    // The recovery lease saves need ready: the save environment's, else the process's.
    SharedRecoveryProcessLease& saveRecoveryLease() const;
    void startSaveRun(const std::shared_ptr<ProjectSaveRun>&);
    void endSaveRun(const std::shared_ptr<ProjectSaveRun>&, bool result);
    std::optional<Url> protectTemporaryRecording();
    void giveBackTemporaryRecording(const Url& protectedURL, bool saved);
    void reportSaveFailure(const std::exception_ptr&, bool presentsFailureAlert, const SaveFailure&);
    void adoptSavedBundle(const QueuedProjectSaveRequest&, const ProjectBundleIO::SavedBundleURLs&,
        const std::vector<ExportOutputPathRegistry::ProtectedInputLease>& installedBundleLeases);
    // Points the project's media and backgrounds at the package's own copies.
    void updateProjectURLsForBundle(const ProjectBundleIO::SavedBundleURLs&);
    Url rewrittenBackgroundURL(const Url&, const std::unordered_map<Url, Url>& installedCopies,
        std::unordered_map<Url, Url>& newSources) const;
    // Lets the window give back a temporary recording the save moved into the package.
    void releaseSavedTemporaryEditorLeaseIfNeeded(const Url& originalVideoURL);
    void noteTrackedChange();

    EditorCore& m_core;
    Host& m_host;
    Services m_services;
    std::uint64_t m_requestSequence = 0;
    std::int64_t m_projectSaveActivityCount = 0;
    std::unordered_map<std::string, ProjectSaveCommitToken> m_commitTokensByPath;
    std::unordered_map<Url, Url> m_backgroundSourceByLiveURL;
    // The newest accepted save; the next one accepted waits for it to end.
    std::shared_ptr<ProjectSaveTask> m_saveChainTask;
    PublishedProperty<bool> m_needsSave;
    std::uint64_t m_dirtyGeneration = 0;
    bool m_suppressDirtyTracking = true;
    std::vector<Connection> m_trackedChanges;
};

}
