#include "app/editor/EditorViewModelServices.h"
#include "app/editor/annotations/EditorAnnotations.h"


#include "app/editor/timeline/ClipTimelineLayout.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/EditorComponentHosts.h"
#include "app/editor/core/EditorLogs.h"
#include "app/editor/core/EditorPendingInputCommit.h"
#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/core/EditorTaskStore.h"
#include "app/editor/export/EditorExports.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/preview/PreviewItemMaking.h"
#include "platform/playback/PreviewPlayer.h"
#include "platform/playback/PreviewPlayerLooper.h"
#include "platform/playback/PreviewQueuePlayer.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/tools/AnnotationToolDefaults.h"
#include "app/editor/zoom/EditorZoom.h"
#include "app/editor/look/EditorCrop.h"
#include "app/model/export/VideoExportDefaults.h"
#include "app/recovery/drafts/EditDraftAutosaverEnvironment.h"
#include "app/recovery/rescue/RecordingRescueOperations.h"
#include "platform/diagnostics/HandledDiagnostics.h"
#include "app/storage/drafts/EditDraftAutosaver.h"
#include "app/transcription/audio/TranscriptionAudioPreparation.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/WorkerPool.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

#include <algorithm>

namespace kestrovane {

EditorViewModel::Services EditorViewModel::Services::live()
{
    return {
        .userDefaults = UserDefaults::standard(),
        .mainExecutor = &MainExecutor::shared(),
        .makePlayer = [] {
            return std::make_shared<PreviewQueuePlayer>(MainExecutor::shared(), Clock::system(), PreviewSoundOutput::Kind::soundServer);
        },
        .makeDraftAutosaver = [] {
            return EditDraftAutosaver::create(EditDraftAutosaverEnvironment::live(), EditDraftAutosaver::Threads::live());
        },
        .runInBackground = [](std::function<void()> work) { WorkerPool::shared().submit(std::move(work)); },
        .projectSaveEnvironment = { .onMainThread = ProjectBundleIO::mainExecutorInvoker(MainExecutor::shared()) },
        .recordingRescue = RecordingRescueOperations::shared(),
        .savePanel = {},
        .subtitleSavePanel = {},
        .presentError = {},
        .noteRecentProject = {},
        .reportProjectFailure = HandledDiagnostics::projectFailure,
        .loadTranscriptionAudioTracks = TranscriptionAudioPreparation::audioTracks,
        .transcriptionClient = TranscriptionClient::live(),
    };
}

std::shared_ptr<EditorViewModel> EditorViewModel::make(Project project, Uuid projectSaveQueueID,
    std::optional<Uuid> editorSessionID, bool scheduleDeferredWindowCornerAnalysis, bool bootstrapMedia,
    bool useSavedPreferences, Services services)
{
    auto editor = std::make_shared<EditorViewModel>(Passkey {}, std::move(project), projectSaveQueueID,
        editorSessionID, useSavedPreferences, std::move(services));
    editor->completeConstruction(scheduleDeferredWindowCornerAnalysis, bootstrapMedia);
    return editor;
}

std::shared_ptr<EditorViewModel> EditorViewModel::make(Project project, Uuid projectSaveQueueID,
    std::optional<Uuid> editorSessionID, bool scheduleDeferredWindowCornerAnalysis, bool bootstrapMedia,
    bool useSavedPreferences)
{
    return make(std::move(project), projectSaveQueueID, editorSessionID, scheduleDeferredWindowCornerAnalysis, bootstrapMedia,
        useSavedPreferences, Services::live());
}

// Every property starts at its declared value; the steps below replace what the project and the saved
// preferences decide. No observer is installed yet, so none of these assignments runs one.
EditorViewModel::EditorViewModel(Passkey, Project initialProject, Uuid saveQueueID, std::optional<Uuid> sessionID,
    bool useSavedPreferences, Services services)
    : EditorCore(normalizedProject(std::move(initialProject), *services.userDefaults), saveQueueID, sessionID, useSavedPreferences,
          services.mainExecutor)
    , m_services(std::make_unique<const Services>(std::move(services)))
    , m_coalescedUndo(m_services->mainExecutor, m_objectWillChange)
    , m_pendingInputCommit(std::make_shared<EditorPendingInputCommit>())
    , m_editDraftAutosaver(m_services->makeDraftAutosaver ? m_services->makeDraftAutosaver() : nullptr)
    , m_backgroundTaskStore(std::make_shared<EditorTaskStore>())
    , m_previewCoordinator(std::make_shared<EditorPreviewCoordinator>())
    , m_sessionCoordinator(std::make_shared<EditorSessionCoordinator>())
    , m_componentHosts(std::make_unique<ComponentHosts>(*this))
    , m_toolDefaults(std::make_unique<AnnotationToolDefaults>(m_objectWillChange, m_services->userDefaults))
    , m_screenshot(std::make_unique<EditorScreenshot>(*this, m_componentHosts->screenshot, m_componentHosts->textRecognition,
          ScreenshotTextRecognition::Services { .preferences = m_services->userDefaults,
              .mainExecutor = m_services->mainExecutor,
              .recognizer = m_services->textRecognizer,
              .clipboard = m_services->textClipboard },
          m_componentHosts->imageTransform))
    , m_playback(std::make_unique<EditorPlayback>(*this, m_componentHosts->playback, m_services->makePlayer ? m_services->makePlayer() : nullptr))
    , m_crop(std::make_unique<EditorCrop>(*this, m_componentHosts->crop))
    , m_look(std::make_unique<EditorLook>(*this, m_componentHosts->look))
    , m_captions(std::make_unique<EditorCaptions>(*this, m_componentHosts->captions,
          EditorCaptions::Services { .userDefaults = m_services->userDefaults,
              .runInBackground = m_services->runInBackground,
              .subtitleSavePanel = m_services->subtitleSavePanel,
              .presentError = m_services->presentError,
              .loadTranscriptionAudioTracks = m_services->loadTranscriptionAudioTracks,
              .transcriptionSetup = m_services->transcriptionSetup,
              .transcriptionClient = m_services->transcriptionClient }))
    , m_exports(std::make_unique<EditorExports>(*this, m_componentHosts->exports,
          EditorExports::Services { .userDefaults = m_services->userDefaults,
              .runInBackground = m_services->runInBackground,
              .makeImageExporter = m_services->makeImageExporter,
              .makeVideoExporter = m_services->makeVideoExporter,
              .makeExportSizeMeasurer = m_services->makeExportSizeMeasurer,
              .recoveryReview = m_services->recoveryReview,
              .textClipboard = m_services->textClipboard,
              .temporaryDirectory = m_services->temporaryDirectory,
              .now = m_services->now }))
    , m_saving(std::make_unique<EditorSaving>(*this, m_componentHosts->saving,
          EditorSaving::Services { .runInBackground = m_services->runInBackground,
              .projectSaveEnvironment = m_services->projectSaveEnvironment,
              .recordingRescue = m_services->recordingRescue,
              .savePanel = m_services->savePanel,
              .presentError = m_services->presentError,
              .noteRecentProject = m_services->noteRecentProject,
              .reportProjectFailure = m_services->reportProjectFailure }))
    , m_timeline(std::make_unique<EditorTimelineModel>(*this, m_componentHosts->timeline))
    , m_annotations(std::make_unique<EditorAnnotations>(*this, m_componentHosts->annotations))
    , m_zoom(std::make_unique<EditorZoom>(*this, m_componentHosts->zoom,
          EditorZoom::Services { .userDefaults = m_services->userDefaults,
              .runInBackground = m_services->runInBackground,
              .analyzeAutoZoom = m_services->analyzeAutoZoom }))
{
    if (usesSavedPreferences)
        m_annotations->defaultVideoAnnotationEntrance().set(AppPreferences::videoAnnotationEntrance(*m_services->userDefaults));
    sourceImage.set(project->transientSourceImage);
    takeExportSettings();
    m_playback->applyVolumeToPlayer();
    if (usesSavedPreferences)
        m_toolDefaults->restoreStoredAnnotationColors(*m_services->userDefaults);
    m_exports->exportFilename().set(project->resolvedName(*m_services->userDefaults));
}

// The window store releases the editor on the main thread, but a worker that locked a weak reference
// may be the last owner. So nothing main-thread-bound is torn down here: one task on the main executor
// keeps the caption session, the coordinator, the player and the task store alive until it has run.
EditorViewModel::~EditorViewModel()
{
    // The looper lets go of the player's queue while the player is surely there.
    m_playback->releasePlaybackLooper();
    if (const auto& editCommit = m_annotations->editCommitWorkItem())
        editCommit->cancel();
    if (!m_services->mainExecutor)
        return;
    m_services->mainExecutor->post([session = m_captions->sharedTranscriptSession(), coordinator = m_sessionCoordinator, player = m_playback->sharedPlayer(),
                                      taskStore = m_backgroundTaskStore] {
        session->cancel(TranscriptGenerationCancellation::editorClosed);
        coordinator->tearDown(player.get(), *taskStore);
    });
}

Project EditorViewModel::normalizedProject(Project project, const DefaultsReading& preferences)
{
    ClipTimelineLayout::normalizeTimelinePositions(project);
    project.name = project.resolvedName(preferences);
    project.ensureFramePadding(CanvasPaddingPolicy::RevealTrigger::frame);
    return project;
}

// The aspect the project last exported at, and the exports' own settings.
void EditorViewModel::takeExportSettings()
{
    m_look->exportPreset().set(project->lastExportPreset.value_or(ExportPreset::automatic));
    m_exports->takeExportSettings();
}

void EditorViewModel::completeConstruction(bool scheduleDeferredWindowCornerAnalysis, bool bootstrapMedia)
{
    m_playback->setPlaybackIntent(PlaybackIntent::paused);
    m_sessionCoordinator->attach(weak_from_this(), m_services->mainExecutor->clock().continuousNow());
    if (bootstrapMedia)
        startMediaBootstrap();
    if (const auto& recording = project->cursorRecording)
        m_look->setRecordedClickEvents(recording->visualClickEvents(true), recording->clickEvents());
    m_look->synchronizeBorderPresetFromProject();
    configurePendingEditRegistry();
    setupDirtyTracking();
    m_zoom->scheduleInitialAutoZoomAnalysisIfNeeded();
    m_zoom->migrateStaleCameraPlansIfNeeded();
    if (scheduleDeferredWindowCornerAnalysis)
        m_look->scheduleDeferredWindowCornerAnalysisIfNeeded();
    EditorLogs::editor().info("EditorViewModel initialized for: %s", { privateField("source", logName(*project)) });
    installChangeObservers();
}

// Each component registers its own kinds; the editor's are the text a view has yet to commit and the
// coalesced setting changes. No kind treats the reasons differently.
void EditorViewModel::configurePendingEditRegistry()
{
    using Kind = EditorPendingEditRegistry::Kind;
    m_annotations->registerPendingEdits();
    m_captions->registerPendingEdits();
    m_timeline->registerPendingEdits();
    registerPendingEdit<EditorViewModel>(
        Kind::viewInputs, *this, [](EditorViewModel& editor) { return *editor.m_pendingInputCommit->hasPendingEdits(); }, {},
        [](EditorViewModel& editor) {
            editor.m_pendingInputCommit->requestCommit();
            return true;
        });
    registerPendingEdit<EditorViewModel>(
        Kind::editorSnapshots, *this, [](EditorViewModel& editor) { return editor.hasPendingEditorSnapshotUndo(); }, {},
        [](EditorViewModel& editor) {
            editor.flushPendingEditorSnapshotUndos();
            return true;
        });
}

PreviewItemServices EditorViewModel::previewItemServices() const
{
    return { .mainExecutor = m_services->mainExecutor, .makeAudioMix = m_services->makePreviewAudioMix, .runInBackground = m_services->runInBackground };
}

void EditorViewModel::startMediaBootstrap()
{
    m_sessionCoordinator->bootstrapMedia(*project);
}

std::string EditorViewModel::logName(const Project& project)
{
    if (project.mediaKind == MediaKind::screenshot)
        return project.sourceImageURL ? project.sourceImageURL->lastPathComponent() : "screenshot";
    return project.sourceVideoURL.lastPathComponent();
}

void EditorViewModel::installChangeObservers()
{
    project.observe([this](const Project& old) { projectDidChange(old); });
    activeDrawTool.observe([this](const auto&) { activeDrawToolDidChange(); });
    m_timeline->installChangeObservers();
    m_zoom->installChangeObservers();
    m_annotations->installChangeObservers();
}

void EditorViewModel::projectDidChange(const Project& old)
{
    m_captions->projectDidChange(old);
    m_crop->projectDidChange(old);
    m_look->rememberActiveDeviceFrameSelection();
}

void EditorViewModel::activeDrawToolDidChange()
{
    m_toolDefaults->noteChosenTool(activeDrawTool.get());
}

// A clip, a zoom span and a chip selection exclude each other; a zoom span also takes the place of the
// single annotation selection.
void EditorViewModel::selectedClipIdDidChange()
{
    const auto selected = timeline().selectedClipId().get();
    m_annotations->clearVideoAnnotationChipSelectionOnSelection(selected);
}

void EditorViewModel::selectedZoomSpanIdDidChange()
{
    const auto selected = m_zoom->selectedZoomSpanId().get();
    m_annotations->clearVideoAnnotationChipSelectionOnSelection(selected);
    m_annotations->clearAnnotationSelectionOnZoomSpanSelection(selected);
}

bool EditorViewModel::isPreviewMediaLoading() const
{
    if (project->mediaKind == MediaKind::screenshot)
        return !*sourceImage && !*m_screenshot->imageLoadError();
    return !*hasCompletedInitialPreviewBootstrap && (!*isPlayerReady || !*isPreviewHostReady);
}

}
