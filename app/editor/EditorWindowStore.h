#pragma once

#include "app/editor/EditorWindowController.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "platform/fs/Url.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kestrovane {

class MainExecutor;
class RecordingRescueOperations;

// The record-keeping of the editor windows: one controller per editor session, with the protections
// it owns. The windows themselves belong to the user interface; what a save hands over lands here.
// Confined to the main thread.
class EditorWindowStore {
public:
    // Durable releases go to the process's recording rescue.
    static EditorWindowStore& shared();

    explicit EditorWindowStore(std::shared_ptr<RecordingRescueOperations>);
    EditorWindowStore(const EditorWindowStore&) = delete;
    EditorWindowStore& operator=(const EditorWindowStore&) = delete;

    void registerController(const Uuid& sessionID, EditorWindowController);
    // The controller's leases stay with the caller, who gives them back.
    std::optional<EditorWindowController> removeController(const Uuid& sessionID);
    const EditorWindowController* controller(const Uuid& sessionID) const;
    // The live model of the editor registered under the session (for automation, the project's
    // identifier); none when no controller is registered there or its model is gone.
    std::shared_ptr<EditorViewModel> editorViewModel(const Uuid& forSessionID) const;
    // The file the session's editor has open: its project file, else its source video, links resolved
    // and standardized; none when no controller is registered there.
    std::optional<Url> automationOpenedFileURL(const Uuid& forSessionID) const;
    // The sessions with a registered controller, in ascending order: a project counts as open while
    // a controller is registered under its identifier.
    std::vector<Uuid> registeredSessionIDs() const;
    // The model of the first controller whose source video, links resolved and standardized on
    // both sides, is this one; none when there is none or that controller's model is gone.
    std::shared_ptr<EditorViewModel> editorViewModel(const Url& forSourceVideoURL) const;
    // The live model of the session whose window is the frontmost visible one (the windows know
    // which), else the first live model of any controller; none when no controller has one.
    std::shared_ptr<EditorViewModel> frontmostEditorViewModel(const std::optional<Uuid>& frontmostVisibleWindowSessionID) const;

    // Window closes. The hook runs on every close, after the session's controller is gone and before
    // the editor's draft is let go, with the editor's model (none when it is already released); the
    // shell sets it to freeze what a later automation close of the project needs. The capture test
    // tells whether a session's project is a capture automation made.
    using WindowCloseHook = std::function<void(const Uuid& sessionID, const EditorViewModel*)>;
    void setWindowCloseHook(WindowCloseHook);
    void setAutomationCaptureTest(std::function<bool(const Uuid&)>);
    // A forced close without a save prompt; true when no editor of the session remains afterwards,
    // false when there was none.
    bool closeEditor(const Uuid& forSessionID);
    // Whether an editor of another session reads the file: its source video, or its project's
    // source image, compared as standardized paths without resolving links.
    bool holdsEditor(const Url& readingSourceURL, const Uuid& excludingSessionID) const;

    // The session's window takes over the protection of the package a save installed; the store owns the
    // given leases from now on and gives back what they supersede, or the leases themselves when no
    // window of that queue is there to take them.
    void adoptSavedBundle(const Uuid& sessionID, const Uuid& projectSaveQueueID,
        const std::vector<ExportOutputPathRegistry::ProtectedInputLease>& installedBundleLeases, const Url& bundleURL,
        const Url& sourceVideoURL);
    static void releaseInputProtectionLeases(const std::vector<ExportOutputPathRegistry::ProtectedInputLease>&);

    // Keeps further files the session's editor reads (a custom background picture) safe from every
    // other writer until the window closes. True when the session has no window or every file is
    // protected; false, with nothing protected, when a save or export of another holds one of them.
    bool protectAdditionalInputURLs(const Uuid& sessionID, const std::vector<Url>& urls);

    // Ends the window's temporary source lease on the recording a save moved into its package: the
    // durable protection, the lease and the in-process hold. Answers whether it released; a failed
    // durable release keeps the lease.
    bool releaseTemporarySourceLeaseAfterSave(const Uuid& sessionID, const Url& sourceURL);

    // Closed editors whose exports still wind down. Automation's export jobs need the editor of a job
    // until they know its final status, so a close keeps such an editor alive as a retired editor.

    // Asked when an editor closes and again at each look at a retired editor: true once the export
    // jobs have what they need of it. Without one, nothing is owed.
    using ExportCloseHook = std::function<bool(EditorViewModel&)>;
    // How often a retired editor is looked at again, in seconds on the executor's clock.
    static constexpr double retiredEditorWatchInterval = 0.5;
    void setExportCloseHook(MainExecutor&, ExportCloseHook);
    // A window close: the session's record leaves the store; the window-close hook runs; the editor's
    // draft is discarded, except that a forced close of unsaved edits that are the user's, not an
    // automation capture's, keeps it, brought up to date, for the next launch to offer. Then the
    // export side: the running automation export is stopped and the export hook is asked. An editor
    // the hook still needs, or whose video export is still busy, is kept retired and watched;
    // otherwise its input protections are given back now.
    void handleWindowClose(const Uuid& sessionID, bool forced = false);
    // The open editor's live model, else the retired editor's.
    std::shared_ptr<EditorViewModel> exportJobViewModel(const Uuid& forSessionID) const;
    // Forgets the retired editor of that session and automation run, giving back its protections,
    // once its video export is no longer busy; otherwise nothing.
    void releaseRetiredEditorAfterTerminalStatus(const Uuid& sessionID, std::uint64_t automationRunID);
    // Asks the hook again about each retired editor and lets go of those no longer needed.
    void reviewRetiredEditors();

private:
    std::shared_ptr<RecordingRescueOperations> m_recordingRescue;
    std::unordered_map<Uuid, EditorWindowController> m_controllers;
    WindowCloseHook m_windowCloseHook;
    std::function<bool(const Uuid&)> m_isAutomationCapture;

    struct RetiredEditor {
        EditorWindowController controller;
        std::shared_ptr<EditorViewModel> model;
    };
    std::unordered_map<Uuid, RetiredEditor> m_retiredEditors;
    MainExecutor* m_watchExecutor = nullptr;
    ExportCloseHook m_exportCloseHook;
    bool m_isWatchScheduled = false;
    // Scheduled looks hold it weakly, so that none outlives the store.
    std::shared_ptr<int> m_watchToken = std::make_shared<int>(0);

    bool isOwed(EditorViewModel&);
    void retire(const Uuid& sessionID, RetiredEditor);
    void scheduleRetiredEditorWatch();
};

}
