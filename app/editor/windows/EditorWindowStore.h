#pragma once

#include "app/editor/look/appearance/BackgroundSuggestions.h"
#include "app/editor/saving/EditorWindowProtections.h"
#include "app/editor/windows/EditorClosedSessions.h"
#include "app/editor/windows/EditorWindowController.h"
#include "app/editor/windows/EditorWindowFactory.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "platform/fs/Url.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kestrovane {

class ExportSizeMeasuring;
class ImageExporting;
class ProjectSavePanel;
class ScreenshotTextRecognizing;
class SubtitleSavePanel;
class TextClipboard;
class VideoExporting;

class AppState;
class MainExecutor;
class RecordingRescueOperations;
class WindowSystem;

// The editor windows: one window per project, each with a controller per editor session that keeps
// the protections it owns. The windows are made through the factory the shell installs and seen
// through its window system; without them no editor window opens. What a save hands over lands here.
// Confined to the main thread.
class EditorWindowStore final : public EditorWindowStoring, public EditorWindowProtections {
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
    std::shared_ptr<EditorViewModel> editorViewModel(const Uuid& forSessionID) const override;
    // The file the session's editor has open: its project file, else its source video, links resolved
    // and standardized; none when no controller is registered there.
    std::optional<Url> automationOpenedFileURL(const Uuid& forSessionID) const override;
    // The sessions with a registered controller, in ascending order: a project counts as open while
    // a controller is registered under its identifier.
    std::vector<Uuid> registeredSessionIDs() const override;
    // The model of the first controller whose source video, links resolved and standardized on
    // both sides, is this one; none when there is none or that controller's model is gone.
    std::shared_ptr<EditorViewModel> editorViewModel(const Url& forSourceVideoURL) const override;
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
    // Closes the session's window without asking its editor again, as the editor does once the user
    // answered its close confirmation; the close handling then discards the draft. True when the
    // session is gone afterwards; false without a window.
    bool closeWindowWithoutAsking(const Uuid& sessionID);
    // A forced close without a save prompt; true when no editor of the session remains afterwards,
    // false when there was none or its window stayed open. Unsaved edits of the user's own (not an
    // automation capture's) keep their draft for the next launch.
    bool closeEditor(const Uuid& forSessionID) override;
    // Whether an editor of another session reads the file: a live window's source video, or the
    // project's source video or image of a live or retired editor; links resolved on both sides.
    bool holdsEditor(const Url& readingSourceURL, const Uuid& excludingSessionID) const override;

    // How the store reaches the editors' command registry; the shell installs both. The close request
    // answers whether the window's editor lets it close now (none installed: no window closes on its
    // own); the termination review asks the windows' editors front to back.
    struct CommandRequests {
        std::function<bool(AppWindow&)> requestClose;
        std::function<bool(const std::vector<std::shared_ptr<AppWindow>>&)> requestApplicationTerminationReview;
    };
    void setCommandRequests(CommandRequests);
    // Whether the session's window may close now: at once while the store closes it itself, or when
    // the session is no longer tracked; otherwise its editor's answer through the close request.
    bool windowShouldClose(const Uuid& sessionID);
    // The temporary-recordings folder, not created; none when it cannot be determined. The default
    // store's folder when none is set.
    void setTemporaryRecordingsFolder(std::function<std::optional<std::filesystem::path>()>);
    // The temporary source recordings the open windows hold, as the windows hold them, that lie inside
    // the temporary-recordings folder; empty when the folder cannot be determined.
    std::vector<Url> openEditorTemporaryRecordingURLs() const;

    void adoptSavedBundle(const Uuid& sessionID, const Uuid& projectSaveQueueID,
        const std::vector<ExportOutputPathRegistry::ProtectedInputLease>& installedBundleLeases, const Url& bundleURL,
        const Url& sourceVideoURL) override;
    // The registry's key of the file: standardized, links resolved, NFC, case-folded for its volume.
    static std::string inputProtectionKey(const Url&);

    bool protectAdditionalInputURLs(const Uuid& sessionID, const std::vector<Url>& urls) override;
    bool releaseTemporarySourceLeaseAfterSave(const Uuid& sessionID, const Url& sourceURL) override;

    // Closed editors whose exports still wind down. Automation's export jobs need the editor of a job
    // until they know its final status, so a close keeps such an editor alive as a retired editor.

    // Keeps the final status of a retired editor's automation export for the client once its export
    // ended (the answer tells whether it was kept); also asked before a matching file reopens. The
    // retired editors are watched on the executor.
    using ExportCloseHook = std::function<bool(EditorViewModel&)>;
    // How often a retired editor whose export is busy is looked at again, in seconds on the executor's
    // continuous clock.
    static constexpr double retiredEditorWatchInterval = 0.05;
    void setExportCloseHook(MainExecutor&, ExportCloseHook);
    // A window close: the session's record leaves the store and its session is never reused; the
    // window-close hook freezes the capture facts; the draft is discarded (a close through
    // closeEditor keeps the user's unsaved draft instead). Without a model the protections go back.
    // With one, caption generation stops and an automation export is cancelled; an editor whose
    // export is busy, or whose automation export phase is not idle, is retired and watched, others
    // give back their protections now. A temporary source hold is released durably, then in process.
    // When no other editor window stays visible and the state is given, the home toolbar comes back
    // on the closing window's screen.
    void handleWindowClose(const Uuid& sessionID, const std::shared_ptr<AppWindow>& closingWindow = nullptr, AppState* = nullptr);
    // The open editor's live model, else the retired editor's.
    std::shared_ptr<EditorViewModel> exportJobViewModel(const Uuid& forSessionID) const override;
    // Forgets the retired editor of that session and automation run, giving back its protections,
    // once its video export is no longer busy; otherwise nothing.
    void releaseRetiredEditorAfterTerminalStatus(const Uuid& sessionID, std::uint64_t automationRunID) override;

    // Opening and reuse.
    //
    // What opening a window needs besides the store: the window system the windows are seen through,
    // the factory that makes them, the warm-up of the editor's cursor artwork, and the editor models.
    // Every model gets how its errors reach the person: an alert on its own window (application-modal
    // while it has none yet), titled "Something went wrong".
    using PresentEditorError = std::function<void(const std::string& message)>;
    using MakeEditorModel = std::function<std::shared_ptr<EditorViewModel>(Project, const Uuid& projectSaveQueueID,
        const Uuid& editorSessionID, bool scheduleDeferredWindowCornerAnalysis, bool bootstrapMedia, bool useSavedPreferences,
        PresentEditorError)>;
    void setWindowing(std::shared_ptr<WindowSystem>, std::shared_ptr<EditorWindowFactory>);
    void setWarmUpEditorMasterAssets(std::function<void()>);
    // The application's editor models, saving through this store, when none is set.
    void setMakeEditorModel(MakeEditorModel);
    // Where the application's editor models get background suggestions for their pictures; none
    // proposes nothing.
    void setBackgroundSuggesting(BackgroundSuggesting);
    // Where the application's editor models get their image and video exporters, one per run; without
    // them an editor's exports cannot start.
    void setExporters(std::function<std::shared_ptr<ImageExporting>()> makeImageExporter,
        std::function<std::shared_ptr<VideoExporting>()> makeVideoExporter);
    // What weighs a video's export for the sheet's estimates, one per editor; without it the sheet
    // shows the formulas' estimates.
    void setExportSizeMeasurer(std::function<std::shared_ptr<ExportSizeMeasuring>()>);
    // What recognises the text of the application's screenshot editors; without one they offer no
    // text recognition.
    void setTextRecognizer(std::shared_ptr<ScreenshotTextRecognizing>);
    // Where the application's editors ask for a place to save a project and a subtitle file; without
    // them Save of a project never saved, Save As and subtitle exports save nothing.
    void setSavePanels(std::shared_ptr<ProjectSavePanel>, std::shared_ptr<SubtitleSavePanel>);
    // The clipboard the application's editors copy text and pictures to; without one every copy fails.
    void setTextClipboard(std::shared_ptr<TextClipboard>);
    // Whether a source is a temporary recording (canonical path); the default store's folder when
    // none is set.
    void setTemporaryRecordingTest(std::function<bool(const std::filesystem::path&)>);

    static constexpr Size cascadeOffset { 32, 32 };
    static constexpr double windowWidth = 1136;
    static constexpr double screenshotWindowHeight = 788;
    static constexpr double videoWindowHeight = 856;
    static constexpr Size screenshotMinimumWindowSize { 1120, 720 };
    static constexpr Size videoMinimumWindowSize { 1120, 820 };
    static std::string windowIdentifier(const Uuid& sessionID);

    ShowOutcome show(const Project&, AppState&) override;
    std::optional<Uuid> show(const ProjectDocument& restoring, const std::optional<Url>& fileURL, const EditDraftEnvelope& draft,
        EditDraftRestoredNotice, AppState&) override;
    std::optional<Uuid> openEditor(const ProjectDocument&, const Url& fileURL, const EditorWindowMatching::Request&, AppState&) override;

    void deduplicateTrackedWindows() override;
    bool prepareRetiredEditorsForReopen(const EditorWindowMatching::Request&) override;
    std::optional<OpenEditor> existingController(const EditorWindowMatching::Request&) override;
    // The request of a project, or of one read from a package; URLs canonical.
    static EditorWindowMatching::Request matchingRequest(const Project&, const std::optional<Url>& fileURL);
    // Retired editors first, then the live windows in session order.
    std::vector<EditorWindowRecord> windowRecords() const;
    // The model of a shown editor view, kept (weakly) only by the controller of its session and queue.
    void registerEditorViewModel(const std::shared_ptr<EditorViewModel>&, const Uuid& sessionID);
    // Among the live windows that are visible and not minimized, the first front to back.
    std::shared_ptr<AppWindow> frontmostVisibleEditorWindow() const;
    // The visible frame of the screen a new window opens on: the frontmost editor window's, else the
    // one under the pointer, else the main one; zero without any screen.
    Rect newEditorVisibleFrame() const;
    // Where a new window of that size goes on that screen: off the frontmost editor window by the
    // cascade offset, else centred.
    Point cascadedEditorOrigin(Size windowSize) const;
    const EditorClosedSessions& closedSessions() const { return m_closedSessions; }
    // The window's session, once it closed, is never taken by a new window of this run.
    void noteClosedSession(const Uuid& sessionID) { m_closedSessions.insert(sessionID); }

    std::optional<Uuid> sessionID(const Url& forProjectFileURL) const override;
    bool isSourceVideoURLInUse(const Url&) const override;
    std::optional<Uuid> sessionIDForSourceVideoURL(const Url&) const override;
    bool hasSession(const Uuid&) const override;
    bool hasVisibleEditorWindow() const override;
    std::shared_ptr<EditorViewModel> frontmostEditorViewModel() const override;
    // Closes duplicates, then asks the live windows' editors through the termination review; false
    // without one installed while a window is open.
    bool requestApplicationTerminationReview() override;

private:
    struct OpenRequest {
        const Project& project;
        std::optional<Url> fileURL;
        const EditorWindowMatching::Request& request;
        std::optional<Uuid> preferredSessionID;
        // Finishes the model once made: the document applied, the media bootstrap, the flags.
        std::function<void(EditorViewModel&)> prepare;
        bool scheduleDeferredWindowCornerAnalysis = false;
        bool bootstrapMedia = false;
    };
    enum class OpenFailure { refused, noWindow };
    struct Opened {
        std::optional<Uuid> sessionID;
        std::optional<OpenFailure> failure;
    };
    Opened openEditor(const OpenRequest&, AppState&);
    void runPreamble();
    bool leaseTemporarySource(const Url& sourceURL, const std::vector<ExportOutputPathRegistry::ProtectedInputLease>& releasingOnFailure);
    Uuid chooseSessionID(const std::optional<Uuid>& preferred, const Uuid& projectID) const;
    Uuid preferredController(const std::vector<Uuid>& sessions) const;
    // Closes the surplus windows of a group that shows one project, each only when it has nothing to
    // lose; one with unsaved work stays open behind the survivor.
    void closeSurplus(const Uuid& survivor, const std::vector<Uuid>& sessions);
    bool hasNothingToLose(const EditorWindowController&) const;
    void bringForward(AppWindow&) const;
    // Visible and not minimised.
    static bool isShowing(const AppWindow&);
    void windowWillClose(const Uuid& sessionID, const std::weak_ptr<AppState>&);
    void releaseClosedTemporarySource(EditorWindowController&);
    bool isTemporaryRecordingSource(const Url& canonicalURL) const;
    void releaseTemporarySource(const Url& canonicalURL);
    std::shared_ptr<EditorViewModel> makeEditorModel(const OpenRequest&, const Uuid& projectSaveQueueID, const Uuid& sessionID, AppState&);
    PresentEditorError errorPresenter(const Uuid& sessionID, AppState&);

    std::shared_ptr<WindowSystem> m_windowSystem;
    std::shared_ptr<EditorWindowFactory> m_windowFactory;
    std::function<void()> m_warmUpEditorMasterAssets;
    MakeEditorModel m_makeEditorModel;
    BackgroundSuggesting m_suggestBackgrounds;
    std::function<std::shared_ptr<ImageExporting>()> m_makeImageExporter;
    std::function<std::shared_ptr<VideoExporting>()> m_makeVideoExporter;
    std::function<std::shared_ptr<ExportSizeMeasuring>()> m_makeExportSizeMeasurer;
    std::shared_ptr<ScreenshotTextRecognizing> m_textRecognizer;
    std::shared_ptr<ProjectSavePanel> m_savePanel;
    std::shared_ptr<TextClipboard> m_textClipboard;
    std::shared_ptr<SubtitleSavePanel> m_subtitleSavePanel;
    std::function<bool(const std::filesystem::path&)> m_isTemporaryRecording;
    EditorClosedSessions m_closedSessions;

    std::shared_ptr<RecordingRescueOperations> m_recordingRescue;
    std::unordered_map<Uuid, EditorWindowController> m_controllers;
    WindowCloseHook m_windowCloseHook;
    std::function<bool(const Uuid&)> m_isAutomationCapture;

    CommandRequests m_commandRequests;
    std::function<std::optional<std::filesystem::path>()> m_temporaryRecordingsFolder;
    // Set only while closeEditor closes a window: the user's unsaved draft is kept.
    bool m_keepsUsersDraftOnClose = false;

    struct RetiredEditor {
        EditorWindowController controller;
        std::shared_ptr<EditorViewModel> model;
        // Only for an editor closed with an automation export phase other than idle.
        std::optional<std::uint64_t> automationRunID;
        std::function<bool()> preserveAutomationTerminalStatus;
    };
    std::unordered_map<Uuid, RetiredEditor> m_retiredEditors;
    MainExecutor* m_watchExecutor = nullptr;
    ExportCloseHook m_exportCloseHook;
    // Scheduled looks hold it weakly, so that none outlives the store.
    std::shared_ptr<int> m_watchToken = std::make_shared<int>(0);

    void monitorRetiredEditor(const Uuid& sessionID, std::weak_ptr<EditorViewModel>, bool retainsAutomationStatus);
    void watchRetiredEditor(const Uuid& sessionID, std::weak_ptr<EditorViewModel>, bool retainsAutomationStatus, double delay);
};

}
