#pragma once

#include "app/editor/core/EditorCoalescedUndo.h"
#include "app/editor/core/EditorCore.h"
#include "app/editor/core/EditorPendingEditRegistry.h"
#include "app/editor/core/EditorSnapshotUndoKey.h"
#include "app/editor/core/HistoryResult.h"
#include "app/editor/EditorUndoSnapshots.h"
#include "app/editor/media/EditorSourceMediaProbe.h"
#include "app/editor/tools/DrawTool.h"
#include "app/model/project/Project.h"
#include "app/storage/drafts/EditDraftAutosaveSource.h"
#include "app/storage/drafts/EditDraftRestoredNotice.h"
#include "platform/fs/Url.h"
#include "platform/geometry/Size.h"
#include "platform/signal/PublishedProperty.h"
#include "platform/uuid/Uuid.h"

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace kestrovane {

class AnnotationToolDefaults;
class DefaultsReading;
class EditDraftAutosaver;
class EditorAnnotations;
class EditorCaptions;
class EditorCrop;
class EditorExports;
class EditorLook;
class EditorPendingInputCommit;
class EditorPlayback;
class EditorPreviewCoordinator;
class EditorSaving;
class EditorScreenshot;
class EditorSessionCoordinator;
class EditorTimelineModel;
class EditorZoom;
struct EditorStateSnapshot;
struct PreviewItemServices;
struct ProjectSaveRequestSnapshot;

// The state of one open editor window: the project being edited, the playhead, every selection, the
// draw tools and their defaults, the export sheet settings, captions, saving and drafts. Views follow
// its published properties and call its operations; automation calls the same operations.
//
// Published properties are PublishedProperty members: reading one gives its value, set() announces the
// change (objectWillChange(), then the property's own stream) and then runs the property's change
// observer with the old value. They are public because the editor's operations live in many files by
// concern and its window, inspector and automation handlers read and write them as the editor's own
// state; the state of one concern lives in its component, and the components and the other objects the
// editor owns for its whole life are reached through accessors.
//
// Confined to the main thread, and always held by a shared pointer (make()): callbacks hold it weakly,
// so the last release may happen on a worker. The destructor therefore only posts the teardown of the
// main-thread objects to the main executor.
class EditorViewModel : public std::enable_shared_from_this<EditorViewModel>, public EditorCore, public EditDraftAutosaveSource {
public:

    // What the editor needs of the machine, each with the application's own by default
    // (EditorViewModelServices.h).
    struct Services;

    // Makes the editor of a project on the main thread; cannot fail. Without an editor session
    // identifier the project's own identifier is used. The flags schedule the window-corner analysis,
    // start loading the media, and let the editor read (and write back) the saved preferences.
    static std::shared_ptr<EditorViewModel> make(Project, Uuid projectSaveQueueID, std::optional<Uuid> editorSessionID,
        bool scheduleDeferredWindowCornerAnalysis, bool bootstrapMedia, bool useSavedPreferences, Services);
    // The same with the live services.
    static std::shared_ptr<EditorViewModel> make(Project, Uuid projectSaveQueueID, std::optional<Uuid> editorSessionID,
        bool scheduleDeferredWindowCornerAnalysis, bool bootstrapMedia, bool useSavedPreferences);
    ~EditorViewModel() override;
    EditorViewModel(const EditorViewModel&) = delete;
    EditorViewModel& operator=(const EditorViewModel&) = delete;

    // Draw tools. Setting a shape tool also makes it the tool defaults' last shape tool.
    PublishedProperty<std::optional<DrawTool>> activeDrawTool { m_objectWillChange };

    // Saving and drafts.
    PublishedProperty<std::optional<Url>> projectFileURL { m_objectWillChange };
    PublishedProperty<std::optional<EditDraftRestoredNotice>> restoredDraftNotice { m_objectWillChange };

    // The source media as shown: its size in pixels, and a screenshot's picture (the screenshot
    // component loads it; the exports, the mosaic, the crop, text recognition and the canvas read it).
    PublishedProperty<std::optional<Size>> sourcePixelSize { m_objectWillChange };
    PublishedProperty<std::shared_ptr<const QImage>> sourceImage { m_objectWillChange };
    // The source video's size, sound and length as its metrics give them.
    void applySourceMediaMetrics(const EditorSourceMediaProbe::Metrics&);


    // Preview player and playback clock.
    PublishedProperty<bool> isPlayerReady { m_objectWillChange, false };
    PublishedProperty<bool> isPreviewHostReady { m_objectWillChange, false };
    PublishedProperty<bool> hasCompletedInitialPreviewBootstrap { m_objectWillChange, false };
    // Why the source movie cannot be shown, in one sentence that names it ("“clip.mov” is a damaged
    // movie."); shown where the loading preview would wait. None while it loads or plays.
    PublishedProperty<std::optional<std::string>> previewMediaFailure { m_objectWillChange };
    PublishedProperty<std::optional<double>> sourceAspectRatio { m_objectWillChange };
    PublishedProperty<bool> hasAudioTrack { m_objectWillChange, false };

    // The objects the editor owns for its whole life.
    const std::shared_ptr<EditorPendingInputCommit>& pendingInputCommit() const { return m_pendingInputCommit; }
    const std::shared_ptr<EditDraftAutosaver>& editDraftAutosaver() const { return m_editDraftAutosaver; }
    EditorTaskStore& backgroundTaskStore() const override { return *m_backgroundTaskStore; }
    EditorPreviewCoordinator& previewCoordinator() const { return *m_previewCoordinator; }
    EditorSessionCoordinator& sessionCoordinator() const { return *m_sessionCoordinator; }
    const Services& services() const { return *m_services; }

    // The editor's components, one per concern.
    EditorScreenshot& screenshot() { return *m_screenshot; }
    const EditorScreenshot& screenshot() const { return *m_screenshot; }
    AnnotationToolDefaults& toolDefaults() { return *m_toolDefaults; }
    const AnnotationToolDefaults& toolDefaults() const { return *m_toolDefaults; }
    EditorPlayback& playback() { return *m_playback; }
    const EditorPlayback& playback() const { return *m_playback; }
    EditorLook& look() { return *m_look; }
    const EditorLook& look() const { return *m_look; }
    EditorCrop& crop() { return *m_crop; }
    const EditorCrop& crop() const { return *m_crop; }
    EditorCaptions& captions() { return *m_captions; }
    const EditorCaptions& captions() const { return *m_captions; }
    EditorExports& exports() { return *m_exports; }
    const EditorExports& exports() const { return *m_exports; }
    EditorSaving& saving() { return *m_saving; }
    const EditorSaving& saving() const { return *m_saving; }
    EditorTimelineModel& timeline() { return *m_timeline; }
    const EditorTimelineModel& timeline() const { return *m_timeline; }
    EditorAnnotations& annotations() { return *m_annotations; }
    const EditorAnnotations& annotations() const { return *m_annotations; }
    EditorZoom& zoom() { return *m_zoom; }
    const EditorZoom& zoom() const { return *m_zoom; }

    // Undo availability, for the menus, the header controls and automation. Both are false during a
    // live trim or timing drag; edits not yet filed make Undo available and Redo not.
    bool canUndo() const;
    bool canRedo() const;
    // The name of the step Undo would undo.
    std::string undoActionName() const;

    // Undo. Every undoable edit files its step here: pending caption text and coalesced setting changes
    // are filed first, so they lie below it, and the step renews itself on every undo and redo.
    using EditorOperation = std::function<void(EditorViewModel&)>;
    void registerUndoRedo(const std::string& actionName, EditorOperation undo, EditorOperation redo);
    // A component's step, run only while the editor lives.
    void registerUndoRedo(const std::string& actionName, UndoOperation undo, UndoOperation redo) override;
    // Undo and redo as the menus, shortcuts and automation ask for them: pending edits are committed
    // first, and nothing is undone or redone when one cannot be. Each step is logged by its name.
    HistoryResult performUndo();
    HistoryResult performRedo();
    enum class HistoryDirection { undo, redo };
    HistoryResult performHistoryStep(HistoryDirection);






    // Work that construction starts.
    void configurePendingEditRegistry();
    void setupDirtyTracking();

    // Documents. What a document holds of the editor is what the saving component tracks for unsaved
    // changes (setupDirtyTracking).
    // The document of the current state; no side effects.
    ProjectDocument captureDocumentSnapshot() const override;
    // Replaces the editor's state with the document's, without counting it as a change; tracking is on
    // afterwards.
    void applyDocumentSnapshot(const ProjectDocument&);
    // Commits pending edits for saving, then freezes what one save writes. Throws the pending-edit error
    // or the read-lease error; nothing is captured then.
    ProjectSaveRequestSnapshot captureProjectSaveRequestSnapshot();


    // What the draft autosaver reads.
    Uuid editDraftSessionID() const override { return editorSessionID; }
    bool editDraftHasUnsavedEdits() const override;
    std::uint64_t editDraftDirtyGeneration() const override;
    std::int64_t editDraftProjectSaveActivityCount() const override;
    std::optional<QImage> editDraftEditedStill() const override;

    // Coalesced undo of settings groups: a burst of changes to one group becomes one step.
    EditorCoalescedUndo<EditorUndoSnapshot>& coalescedUndo() { return m_coalescedUndo; }
    const EditorCoalescedUndo<EditorUndoSnapshot>& coalescedUndo() const { return m_coalescedUndo; }
    bool hasPendingEditorSnapshotUndo() const { return m_coalescedUndo.hasPending(); }
    // Opens the group's burst with its present state; an open caption text edit is filed first.
    void beginSnapshotUndo(EditorSnapshotUndoKey);
    // Arms the group's timer, which flushes it under the name of its latest change if the editor still exists.
    void scheduleSnapshotUndo(EditorSnapshotUndoKey, const std::string& actionName);
    // Files the group's pending step now, if its state changed during the burst.
    void flushSnapshotUndo(EditorSnapshotUndoKey, const std::string& actionName);
    // By key text, under the group's latest name or its default one; a text that is no key does nothing.
    void flushSnapshotUndo(std::string_view key);
    // Files every pending group now, each as a step of its own, oldest latest change lowest.
    void flushPendingEditorSnapshotUndos() override;
    void flushPendingEditorSnapshotUndosClosingGroup() override;
    // Applies the change; unless an undo or redo is applying, inside its group's burst.
    void recordSnapshotUndo(EditorSnapshotUndoKey, const std::string& actionName, const std::function<void()>& change) override;
    // Restores a group's state without opening a burst; pending groups stay pending.
    void applyUndoSnapshot(const EditorUndoSnapshot&);

    // Runs the body as one undo step and answers its result. The user's pending changes are filed
    // first, below it; groups the body leaves pending are not. The zoom throttles are reset so that the
    // first zoom-level or zoom-position change of the body files its step inside this one.
    template<typename Body>
    auto performAsSingleUndoStep(Body&& body) -> std::invoke_result_t<Body&>
    {
        resetZoomChangeCoalescing();
        return performDiscreteUndoStep(std::forward<Body>(body));
    }
    void filePendingEditsBeforeStep() override;
    void resetZoomChangeCoalescing();
    std::weak_ptr<void> lifetime() override { return weak_from_this(); }

    // The media is still on its way to the preview: a screenshot's image, or a video's first preview.
    bool isPreviewMediaLoading() const;

    // Starts loading the media: the screenshot at once, a video's first preview on a later turn.
    void startMediaBootstrap();



    // What this editor's preview items are made with: its main executor, its background work and the
    // sound's de-hiss.
    PreviewItemServices previewItemServices() const;

public:
    // How the editor's log lines name a project: its media file's name, or "screenshot" for a screenshot
    // without an image file.
    static std::string logName(const Project&);

private:
    struct Passkey { };

public:
    EditorViewModel(Passkey, Project, Uuid projectSaveQueueID, std::optional<Uuid> editorSessionID,
        bool useSavedPreferences, Services);

private:
    static Project normalizedProject(Project, const DefaultsReading&);
    void takeExportSettings();
    EditorUndoSnapshot makeUndoSnapshot(EditorSnapshotUndoKey) const;
    void applyStyleUndoSnapshot(const EditorStyleUndoSnapshot&);
    void applyCursorUndoSnapshot(const EditorCursorUndoSnapshot&);
    void applyAudioUndoSnapshot(const EditorAudioUndoSnapshot&);
    void applyMosaicSettingsUndoSnapshot(const EditorMosaicSettingsUndoSnapshot&);
    void applyAnnotationDefaultsUndoSnapshot(const EditorAnnotationDefaultsUndoSnapshot&);
    void completeConstruction(bool scheduleDeferredWindowCornerAnalysis, bool bootstrapMedia);
    void applyEditorState(const EditorStateSnapshot&);
    void installChangeObservers();


    void projectDidChange(const Project& old);
    void activeDrawToolDidChange();
    void selectedClipIdDidChange();
    void selectedZoomSpanIdDidChange();

    std::unique_ptr<const Services> m_services;
    EditorCoalescedUndo<EditorUndoSnapshot> m_coalescedUndo;
    std::shared_ptr<EditorPendingInputCommit> m_pendingInputCommit;
    std::shared_ptr<EditDraftAutosaver> m_editDraftAutosaver;
    std::shared_ptr<EditorTaskStore> m_backgroundTaskStore;
    std::shared_ptr<EditorPreviewCoordinator> m_previewCoordinator;
    std::shared_ptr<EditorSessionCoordinator> m_sessionCoordinator;
    // What each component is given of the editor; made before the components and outliving them.
    struct ComponentHosts;
    std::unique_ptr<ComponentHosts> m_componentHosts;
    std::unique_ptr<AnnotationToolDefaults> m_toolDefaults;
    std::unique_ptr<EditorScreenshot> m_screenshot;
    std::unique_ptr<EditorPlayback> m_playback;
    // Before the look, which asks for the crop in effect.
    std::unique_ptr<EditorCrop> m_crop;
    std::unique_ptr<EditorLook> m_look;
    std::unique_ptr<EditorCaptions> m_captions;
    std::unique_ptr<EditorExports> m_exports;
    std::unique_ptr<EditorSaving> m_saving;
    std::unique_ptr<EditorTimelineModel> m_timeline;
    std::unique_ptr<EditorAnnotations> m_annotations;
    std::unique_ptr<EditorZoom> m_zoom;

};

}
