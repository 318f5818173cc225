#include "app/editor/windows/EditorWindowStore.h"
#include "app/editor/windows/EditorWindowSizing.h"
#include "app/editor/saving/EditorSaving.h"

#include "app/editor/core/EditorLogs.h"
#include "app/editor/EditorViewModelServices.h"
#include "app/recovery/rescue/RecordingRescueOperations.h"
#include "app/recovery/recordings/TemporaryRecordingOwnershipRegistry.h"
#include "app/recovery/recordings/TemporaryRecordingStore.h"
#include "app/state/AppState.h"
#include "app/state/alerts/AppAlertPresenter.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "app/state/windows/WindowSystem.h"
#include "app/storage/drafts/EditDraftAutosaver.h"
#include "app/storage/drafts/EditDraftEnvelope.h"
#include "app/storage/package/ProjectSaveInputLeaseHandoff.h"
#include "platform/error/ErrorDescription.h"
#include "platform/fs/PathResolution.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

#include <algorithm>

namespace kestrovane {

void EditorWindowStore::setWindowing(std::shared_ptr<WindowSystem> windowSystem, std::shared_ptr<EditorWindowFactory> factory)
{
    m_windowSystem = std::move(windowSystem);
    m_windowFactory = std::move(factory);
}

void EditorWindowStore::setWarmUpEditorMasterAssets(std::function<void()> warmUp)
{
    m_warmUpEditorMasterAssets = std::move(warmUp);
}

void EditorWindowStore::setMakeEditorModel(MakeEditorModel make)
{
    m_makeEditorModel = std::move(make);
}

void EditorWindowStore::setBackgroundSuggesting(BackgroundSuggesting suggest)
{
    m_suggestBackgrounds = std::move(suggest);
}

void EditorWindowStore::setExporters(std::function<std::shared_ptr<ImageExporting>()> makeImageExporter,
    std::function<std::shared_ptr<VideoExporting>()> makeVideoExporter)
{
    m_makeImageExporter = std::move(makeImageExporter);
    m_makeVideoExporter = std::move(makeVideoExporter);
}

void EditorWindowStore::setExportSizeMeasurer(std::function<std::shared_ptr<ExportSizeMeasuring>()> makeMeasurer)
{
    m_makeExportSizeMeasurer = std::move(makeMeasurer);
}

void EditorWindowStore::setTextRecognizer(std::shared_ptr<ScreenshotTextRecognizing> recognizer)
{
    m_textRecognizer = std::move(recognizer);
}

void EditorWindowStore::setSavePanels(std::shared_ptr<ProjectSavePanel> projects, std::shared_ptr<SubtitleSavePanel> subtitles)
{
    m_savePanel = std::move(projects);
    m_subtitleSavePanel = std::move(subtitles);
}

void EditorWindowStore::setTextClipboard(std::shared_ptr<TextClipboard> clipboard)
{
    m_textClipboard = std::move(clipboard);
}

void EditorWindowStore::setTemporaryRecordingTest(std::function<bool(const std::filesystem::path&)> test)
{
    m_isTemporaryRecording = std::move(test);
}

std::string EditorWindowStore::windowIdentifier(const Uuid& sessionID)
{
    return KestrovaneWindowID::editor(sessionID);
}

EditorWindowMatching::Request EditorWindowStore::matchingRequest(const Project& project, const std::optional<Url>& fileURL)
{
    EditorWindowMatching::Request request { project.id, symlinkResolvedFileUrl(project.sourceVideoURL), std::nullopt, std::nullopt };
    if (fileURL) {
        request.fileURL = symlinkResolvedFileUrl(*fileURL);
        request.fileIdentity = EditorFileIdentity::of(*fileURL);
    }
    return request;
}

void EditorWindowStore::runPreamble()
{
    if (m_warmUpEditorMasterAssets)
        m_warmUpEditorMasterAssets();
    deduplicateTrackedWindows();
}

EditorWindowStoring::ShowOutcome EditorWindowStore::show(const Project& project, AppState& appState)
{
    runPreamble();
    const auto request = matchingRequest(project, std::nullopt);
    if (!prepareRetiredEditorsForReopen(request))
        return ShowOutcome::mediaHeldByExport;
    if (auto existing = existingController(request)) {
        if (existing->window)
            bringForward(*existing->window);
        if (existing->sessionID != project.id)
            EditorLogs::windowStore().info("Reusing editor window via source URL match for %{private}s",
                { privateField("source", project.sourceVideoURL.lastPathComponent()) });
        return ShowOutcome::shown;
    }
    const auto opened = openEditor(OpenRequest { .project = project, .fileURL = std::nullopt, .request = request,
                                       .prepare = {}, .scheduleDeferredWindowCornerAnalysis = true, .bootstrapMedia = true },
        appState);
    if (opened.sessionID)
        return ShowOutcome::shown;
    return opened.failure == OpenFailure::refused ? ShowOutcome::mediaHeldByExport : ShowOutcome::noWindow;
}

std::optional<Uuid> EditorWindowStore::openEditor(const ProjectDocument& document, const Url& fileURL,
    const EditorWindowMatching::Request& request, AppState& appState)
{
    const OpenRequest open { .project = document.project, .fileURL = fileURL, .request = request,
        .prepare = [&document, fileURL](EditorViewModel& model) {
            model.applyDocumentSnapshot(document);
            model.startMediaBootstrap();
            model.projectFileURL.set(fileURL);
            model.saving().needsSave().set(false);
        } };
    return openEditor(open, appState).sessionID;
}

std::optional<Uuid> EditorWindowStore::show(const ProjectDocument& restoring, const std::optional<Url>& fileURL,
    const EditDraftEnvelope& draft, EditDraftRestoredNotice notice, AppState& appState)
{
    runPreamble();
    const auto request = matchingRequest(restoring.project, fileURL);
    const OpenRequest open { .project = restoring.project, .fileURL = fileURL, .request = request, .preferredSessionID = draft.sessionID,
        .prepare = [&](EditorViewModel& model) {
            model.applyDocumentSnapshot(restoring);
            model.startMediaBootstrap();
            model.projectFileURL.set(fileURL);
            model.restoredDraftNotice.set(notice);
            if (const auto& autosaver = model.editDraftAutosaver())
                autosaver->noteRestored(draft);
            model.saving().markDirty();
        } };
    return openEditor(open, appState).sessionID;
}

// The order matters: nothing is held before the registry grants the inputs, and every hold taken
// before a later step fails is given back by that step.
EditorWindowStore::Opened EditorWindowStore::openEditor(const OpenRequest& open, AppState& appState)
{
    if (!m_windowFactory)
        return { std::nullopt, OpenFailure::noWindow };
    const Uuid projectSaveQueueID = Uuid::random();
    auto specs = ProjectSaveInputLeaseHandoff::inputSpecs(open.project, projectSaveQueueID);
    if (open.fileURL)
        specs.push_back({ .url = *open.fileURL, .protectsDescendants = true, .projectSaveQueueID = projectSaveQueueID,
            .role = ExportOutputPathRegistry::ProtectedInputSpec::Role::projectBundle });
    auto leases = ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.protectInputs(specs, std::nullopt); });
    if (!leases)
        return { std::nullopt, OpenFailure::refused };

    const bool isScreenshot = open.project.mediaKind == MediaKind::screenshot;
    // A screen smaller than the editor's size gets a window as large as it is, never one that reaches
    // past its edges where its bottom (or its title bar) could not be seen.
    const auto fitted = EditorWindowSizing::fittedSize({ windowWidth, isScreenshot ? screenshotWindowHeight : videoWindowHeight },
        isScreenshot ? screenshotMinimumWindowSize : videoMinimumWindowSize, newEditorVisibleFrame());
    const Size windowSize = fitted.size;
    const Point origin = cascadedEditorOrigin(windowSize);
    if (!leaseTemporarySource(open.project.sourceVideoURL, *leases))
        return { std::nullopt, OpenFailure::noWindow };

    const Uuid sessionID = chooseSessionID(open.preferredSessionID, open.project.id);
    const Url sourceURL = symlinkResolvedFileUrl(open.project.sourceVideoURL);
    const bool isTemporarySource = isTemporaryRecordingSource(sourceURL);
    const auto giveBack = [&] {
        if (isTemporarySource)
            releaseTemporarySource(sourceURL);
        releaseInputProtectionLeases(*leases);
    };
    auto model = makeEditorModel(open, projectSaveQueueID, sessionID, appState);
    if (!model) {
        giveBack();
        return { std::nullopt, OpenFailure::noWindow };
    }
    if (open.prepare)
        open.prepare(*model);

    EditorWindowController controller { .projectSaveQueueID = projectSaveQueueID,
        .sourceOwnership = { sourceURL, isTemporarySource ? std::optional(sourceURL) : std::nullopt },
        .projectFileURL = open.fileURL ? std::optional(symlinkResolvedFileUrl(*open.fileURL)) : std::nullopt,
        .fileIdentity = open.request.fileIdentity,
        .inputProtectionLeases = *leases,
        .viewModel = {},
        .mediaKind = open.project.mediaKind };
    EditorWindowFactory::Delegate delegate {
        .isForceClosing = [this, token = std::weak_ptr(m_watchToken), sessionID] {
            if (token.expired())
                return true;
            const auto* controller = this->controller(sessionID);
            return !controller || controller->isForceClosing;
        },
        .willClose = [this, token = std::weak_ptr(m_watchToken), sessionID, state = appState.weak_from_this()] {
            if (!token.expired())
                windowWillClose(sessionID, state);
        },
        .shouldClose = [this, token = std::weak_ptr(m_watchToken), sessionID] { return token.expired() || windowShouldClose(sessionID); },
    };
    auto window = m_windowFactory->makeWindow({ .model = std::move(model), .sessionID = sessionID, .identifier = windowIdentifier(sessionID),
                                                  .contentRect = { origin.x, origin.y, windowSize.width, windowSize.height },
                                                  .minimumContentSize = fitted.minimumSize,
                                                  .store = *this },
        appState, std::move(delegate));
    if (!window) {
        giveBack();
        return { std::nullopt, OpenFailure::noWindow };
    }
    controller.window = window;
    m_controllers.insert_or_assign(sessionID, std::move(controller));
    bringForward(*window);
    return { sessionID, std::nullopt };
}

bool EditorWindowStore::isTemporaryRecordingSource(const Url& canonicalURL) const
{
    const auto path = canonicalURL.localFilePath();
    if (!path)
        return false;
    return m_isTemporaryRecording ? m_isTemporaryRecording(*path) : TemporaryRecordingStore::isDefaultTemporaryRecordingURL(*path);
}

bool EditorWindowStore::leaseTemporarySource(const Url& sourceURL, const std::vector<ExportOutputPathRegistry::ProtectedInputLease>& releasingOnFailure)
{
    const Url canonical = symlinkResolvedFileUrl(sourceURL);
    if (!isTemporaryRecordingSource(canonical))
        return true;
    const auto path = *canonical.localFilePath();
    TemporaryRecordingOwnershipRegistry::acquire(path);
    try {
        if (!m_recordingRescue)
            throw RecordingRescueUnavailable();
        m_recordingRescue->protectUnsavedEditorSource(path);
        return true;
    } catch (const std::exception& error) {
        TemporaryRecordingOwnershipRegistry::release(path);
        releaseInputProtectionLeases(releasingOnFailure);
        EditorLogs::windowStore().error("Could not durably protect temporary editor source before presentation: %{private}s",
            { privateField("error", errorDescription(error)) });
        return false;
    }
}

// Undoes a lease taken for a window that did not open after all.
void EditorWindowStore::releaseTemporarySource(const Url& canonicalURL)
{
    const auto path = *canonicalURL.localFilePath();
    try {
        m_recordingRescue->releaseUnsavedEditorSource(path);
    } catch (const std::exception& error) {
        EditorLogs::windowStore().error("Could not durably release temporary editor source: %{private}s", { privateField("error", errorDescription(error)) });
    }
    TemporaryRecordingOwnershipRegistry::release(path);
}

Uuid EditorWindowStore::chooseSessionID(const std::optional<Uuid>& preferred, const Uuid& projectID) const
{
    const auto records = windowRecords();
    const auto isFree = [&](const Uuid& candidate) {
        if (m_closedSessions.contains(candidate))
            return false;
        return std::none_of(records.begin(), records.end(), [&](const auto& record) { return record.sessionID == candidate; });
    };
    if (preferred && isFree(*preferred))
        return *preferred;
    if (isFree(projectID))
        return projectID;
    return Uuid::random();
}

// The window is looked up when the error comes, so that an error of a save that outlives its window
// still reaches the person, then without a window to sit on.
EditorWindowStore::PresentEditorError EditorWindowStore::errorPresenter(const Uuid& sessionID, AppState& appState)
{
    return [this, token = std::weak_ptr(m_watchToken), sessionID, state = appState.weak_from_this()](const std::string& message) {
        auto live = state.lock();
        if (!live) {
            EditorLogs::windowStore().error("No application state to present an editor error: %{private}s", { privateField("error", message) });
            return;
        }
        std::shared_ptr<AppWindow> host;
        if (!token.expired()) {
            if (const auto* controller = this->controller(sessionID); controller && controller->window && controller->window->isVisible())
                host = controller->window;
        }
        live->environment().alerts.presentNotice(Localizer::shared().localizedString("Something went wrong"), message, host, {});
    };
}

std::shared_ptr<EditorViewModel> EditorWindowStore::makeEditorModel(const OpenRequest& open, const Uuid& projectSaveQueueID,
    const Uuid& sessionID, AppState& appState)
{
    if (m_makeEditorModel)
        return m_makeEditorModel(open.project, projectSaveQueueID, sessionID, open.scheduleDeferredWindowCornerAnalysis, open.bootstrapMedia, true,
            errorPresenter(sessionID, appState));
    auto services = EditorViewModel::Services::live();
    services.presentError = errorPresenter(sessionID, appState);
    services.windowStore = this;
    services.suggestBackgrounds = m_suggestBackgrounds;
    services.makeImageExporter = m_makeImageExporter;
    services.makeVideoExporter = m_makeVideoExporter;
    services.makeExportSizeMeasurer = m_makeExportSizeMeasurer;
    services.textRecognizer = m_textRecognizer;
    services.savePanel = m_savePanel;
    services.subtitleSavePanel = m_subtitleSavePanel;
    services.textClipboard = m_textClipboard;
    if (m_windowSystem)
        services.applicationDidResignActive = &m_windowSystem->applicationDidResignActive();
    return EditorViewModel::make(open.project, projectSaveQueueID, sessionID, open.scheduleDeferredWindowCornerAnalysis, open.bootstrapMedia, true,
        std::move(services));
}

}
