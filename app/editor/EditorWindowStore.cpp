#include "app/editor/EditorWindowStore.h"

#include "app/editor/EditorViewModel.h"
#include "app/state/windows/AppWindow.h"
#include "platform/exec/MainExecutor.h"

#include "app/recovery/RecordingRescueOperations.h"
#include "app/recovery/TemporaryRecordingOwnershipRegistry.h"
#include "app/storage/package/ProjectSaveInputLeaseHandoff.h"
#include "platform/fs/PathResolution.h"
#include "app/editor/EditorLogs.h"
#include "app/editor/EditorViewModel.h"
#include "app/storage/drafts/EditDraftAutosaver.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <utility>

namespace kestrovane {

namespace {

// The key two spellings of one file share: symbolic links resolved, standardized.
std::optional<std::string> resolvedPath(const Url& url)
{
    const auto path = url.localFilePath();
    if (!path)
        return std::nullopt;
    return symlinkResolvedFilePath(*path);
}

}

EditorWindowStore& EditorWindowStore::shared()
{
    static EditorWindowStore store(RecordingRescueOperations::shared());
    return store;
}

EditorWindowStore::EditorWindowStore(std::shared_ptr<RecordingRescueOperations> recordingRescue)
    : m_recordingRescue(std::move(recordingRescue))
{
}

void EditorWindowStore::registerController(const Uuid& sessionID, EditorWindowController controller)
{
    m_controllers.insert_or_assign(sessionID, std::move(controller));
}

std::optional<EditorWindowController> EditorWindowStore::removeController(const Uuid& sessionID)
{
    auto found = m_controllers.find(sessionID);
    if (found == m_controllers.end())
        return std::nullopt;
    auto controller = std::move(found->second);
    m_controllers.erase(found);
    return controller;
}

const EditorWindowController* EditorWindowStore::controller(const Uuid& sessionID) const
{
    auto found = m_controllers.find(sessionID);
    return found == m_controllers.end() ? nullptr : &found->second;
}

std::shared_ptr<EditorViewModel> EditorWindowStore::editorViewModel(const Uuid& forSessionID) const
{
    const auto* found = controller(forSessionID);
    return found ? found->viewModel.model.lock() : nullptr;
}

std::optional<Url> EditorWindowStore::automationOpenedFileURL(const Uuid& forSessionID) const
{
    const auto* found = controller(forSessionID);
    if (!found)
        return std::nullopt;
    return symlinkResolvedFileUrl(found->projectFileURL.value_or(found->sourceOwnership.sourceVideoURL));
}

std::vector<Uuid> EditorWindowStore::registeredSessionIDs() const
{
    std::vector<Uuid> sessions;
    sessions.reserve(m_controllers.size());
    for (const auto& entry : m_controllers)
        sessions.push_back(entry.first);
    std::sort(sessions.begin(), sessions.end());
    return sessions;
}

std::shared_ptr<EditorViewModel> EditorWindowStore::editorViewModel(const Url& forSourceVideoURL) const
{
    const auto wanted = symlinkResolvedFileUrl(forSourceVideoURL);
    for (const auto& entry : m_controllers) {
        if (symlinkResolvedFileUrl(entry.second.sourceOwnership.sourceVideoURL) == wanted)
            return entry.second.viewModel.model.lock();
    }
    return nullptr;
}

std::shared_ptr<EditorViewModel> EditorWindowStore::frontmostEditorViewModel(const std::optional<Uuid>& frontmostVisibleWindowSessionID) const
{
    if (frontmostVisibleWindowSessionID) {
        if (auto frontmost = editorViewModel(*frontmostVisibleWindowSessionID))
            return frontmost;
    }
    for (const auto& entry : m_controllers) {
        if (auto model = entry.second.viewModel.model.lock())
            return model;
    }
    return nullptr;
}

void EditorWindowStore::setWindowCloseHook(WindowCloseHook hook)
{
    m_windowCloseHook = std::move(hook);
}

void EditorWindowStore::setAutomationCaptureTest(std::function<bool(const Uuid&)> test)
{
    m_isAutomationCapture = std::move(test);
}

bool EditorWindowStore::closeEditor(const Uuid& forSessionID)
{
    auto found = m_controllers.find(forSessionID);
    if (found == m_controllers.end())
        return false;
    // The window goes after its session ended, so that its own close finds nothing left to do.
    auto window = std::move(found->second.window);
    handleWindowClose(forSessionID, true);
    if (window)
        window->close();
    return !controller(forSessionID);
}

bool EditorWindowStore::holdsEditor(const Url& readingSourceURL, const Uuid& excludingSessionID) const
{
    const auto wanted = readingSourceURL.standardizedPath();
    const auto reads = [&](const EditorWindowController& controller, const EditorViewModel* model) {
        if (controller.sourceOwnership.sourceVideoURL.standardizedPath() == wanted)
            return true;
        return model && model->project->sourceImageURL && model->project->sourceImageURL->standardizedPath() == wanted;
    };
    for (const auto& [sessionID, controller] : m_controllers) {
        if (sessionID != excludingSessionID && reads(controller, controller.viewModel.model.lock().get()))
            return true;
    }
    for (const auto& [sessionID, retired] : m_retiredEditors) {
        if (sessionID != excludingSessionID && reads(retired.controller, retired.model.get()))
            return true;
    }
    return false;
}

void EditorWindowStore::adoptSavedBundle(const Uuid& sessionID, const Uuid& projectSaveQueueID,
    const std::vector<ExportOutputPathRegistry::ProtectedInputLease>& installedBundleLeases, const Url& bundleURL,
    const Url& sourceVideoURL)
{
    auto found = m_controllers.find(sessionID);
    // A window reopened on another queue must not take over protections this save does not own.
    if (found == m_controllers.end() || found->second.projectSaveQueueID != projectSaveQueueID) {
        releaseInputProtectionLeases(installedBundleLeases);
        return;
    }
    auto& controller = found->second;
    auto transition = ProjectSaveInputLeaseHandoff::transition(controller.inputProtectionLeases, installedBundleLeases, projectSaveQueueID);
    if (!transition) {
        releaseInputProtectionLeases(installedBundleLeases);
        return;
    }
    controller.inputProtectionLeases = std::move(transition->leases);
    controller.sourceOwnership.sourceVideoURL = symlinkResolvedFileUrl(sourceVideoURL);
    controller.projectFileURL = symlinkResolvedFileUrl(bundleURL);
    controller.fileIdentity = EditorFileIdentity::of(bundleURL);
    releaseInputProtectionLeases(transition->releasedLeases);
}

void EditorWindowStore::releaseInputProtectionLeases(const std::vector<ExportOutputPathRegistry::ProtectedInputLease>& leases)
{
    for (const auto& lease : leases)
        ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.releaseProtectedInput(lease); });
}

// The window's own save queue owns the protections, so saving the window's package in place passes over
// a picture that lies inside it. A file the window protects already gets no second lease: choosing the
// same picture again and again must not pile them up.
bool EditorWindowStore::protectAdditionalInputURLs(const Uuid& sessionID, const std::vector<Url>& urls)
{
    auto found = m_controllers.find(sessionID);
    if (found == m_controllers.end())
        return true;
    auto& held = found->second.inputProtectionLeases;
    std::vector<ExportOutputPathRegistry::ProtectedInputSpec> specs;
    for (const auto& url : urls)
        specs.push_back({ .url = url, .projectSaveQueueID = found->second.projectSaveQueueID });
    auto granted = ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.protectInputs(specs, std::nullopt); });
    if (!granted)
        return false;
    std::vector<ExportOutputPathRegistry::ProtectedInputLease> duplicates;
    for (auto& lease : *granted) {
        const bool alreadyHeld = std::any_of(held.begin(), held.end(), [&](auto existing) {
            existing.generation = lease.generation;
            return existing == lease;
        });
        if (alreadyHeld)
            duplicates.push_back(std::move(lease));
        else
            held.push_back(std::move(lease));
    }
    releaseInputProtectionLeases(duplicates);
    return true;
}

bool EditorWindowStore::releaseTemporarySourceLeaseAfterSave(const Uuid& sessionID, const Url& sourceURL)
{
    auto found = m_controllers.find(sessionID);
    if (found == m_controllers.end() || !found->second.sourceOwnership.temporarySourceLeaseURL)
        return false;
    const auto leasedURL = *found->second.sourceOwnership.temporarySourceLeaseURL;
    const auto leasedPath = resolvedPath(leasedURL);
    if (!leasedPath || leasedPath != resolvedPath(sourceURL))
        return false;
    try {
        m_recordingRescue->releaseUnsavedEditorSource(*leasedPath);
    } catch (const std::exception& error) {
        const auto* typed = dynamic_cast<const Error*>(&error);
        EditorLogs::saveLoad().error("Could not durably release saved temporary editor source: %{private}s",
            { privateField("error", typed ? typed->message() : error.what()) });
        return false;
    }
    // The rescue store may call back into the application; a lease replaced meanwhile is not this one's.
    found = m_controllers.find(sessionID);
    if (found == m_controllers.end() || found->second.sourceOwnership.temporarySourceLeaseURL != leasedURL) {
        EditorLogs::saveLoad().error("Temporary editor source lease changed during durable release");
        return false;
    }
    found->second.sourceOwnership.temporarySourceLeaseURL.reset();
    TemporaryRecordingOwnershipRegistry::release(*leasedPath);
    return true;
}

void EditorWindowStore::setExportCloseHook(MainExecutor& executor, ExportCloseHook hook)
{
    m_watchExecutor = &executor;
    m_exportCloseHook = std::move(hook);
}

bool EditorWindowStore::isOwed(EditorViewModel& model)
{
    const bool hookDone = !m_exportCloseHook || m_exportCloseHook(model);
    return !hookDone || model.isVideoExportBusy();
}

// The hook runs before the draft goes, so that it still sees the model as the window left it.
void EditorWindowStore::handleWindowClose(const Uuid& sessionID, bool forced)
{
    auto controller = removeController(sessionID);
    if (!controller)
        return;
    m_closedSessions.insert(sessionID);
    auto model = controller->viewModel.model.lock();
    if (m_windowCloseHook)
        m_windowCloseHook(sessionID, model.get());
    if (model && model->editDraftAutosaver()) {
        const bool isUsersWork = !m_isAutomationCapture || !m_isAutomationCapture(sessionID);
        if (forced && isUsersWork && model->editDraftHasUnsavedEdits())
            model->editDraftAutosaver()->keepForRelaunch();
        else
            model->editDraftAutosaver()->discard();
    }
    if (model) {
        // Stopping first sets the phase to cancelled, which is the final status the hook then keeps.
        model->cancelAutomationExport();
        if (isOwed(*model))
            return retire(sessionID, RetiredEditor { std::move(*controller), std::move(model) });
    }
    releaseInputProtectionLeases(controller->inputProtectionLeases);
}

void EditorWindowStore::retire(const Uuid& sessionID, RetiredEditor retired)
{
    // A session closed again while an earlier editor of it is still retired keeps the newer one; the
    // older one's protections go back rather than being lost with it.
    auto found = m_retiredEditors.find(sessionID);
    if (found != m_retiredEditors.end())
        releaseInputProtectionLeases(found->second.controller.inputProtectionLeases);
    m_retiredEditors.insert_or_assign(sessionID, std::move(retired));
    scheduleRetiredEditorWatch();
}

std::shared_ptr<EditorViewModel> EditorWindowStore::exportJobViewModel(const Uuid& forSessionID) const
{
    if (auto open = editorViewModel(forSessionID))
        return open;
    auto found = m_retiredEditors.find(forSessionID);
    return found == m_retiredEditors.end() ? nullptr : found->second.model;
}

void EditorWindowStore::releaseRetiredEditorAfterTerminalStatus(const Uuid& sessionID, std::uint64_t automationRunID)
{
    auto found = m_retiredEditors.find(sessionID);
    if (found == m_retiredEditors.end())
        return;
    const auto& model = *found->second.model;
    if (model.automationExportRunID != automationRunID || model.isVideoExportBusy())
        return;
    auto leases = std::move(found->second.controller.inputProtectionLeases);
    m_retiredEditors.erase(found);
    releaseInputProtectionLeases(leases);
}

void EditorWindowStore::reviewRetiredEditors()
{
    std::vector<Uuid> sessions;
    for (const auto& entry : m_retiredEditors)
        sessions.push_back(entry.first);
    for (const auto& sessionID : sessions) {
        // The hook may call back into the store, so each editor is looked up afresh.
        auto found = m_retiredEditors.find(sessionID);
        if (found == m_retiredEditors.end())
            continue;
        auto model = found->second.model;
        if (isOwed(*model))
            continue;
        found = m_retiredEditors.find(sessionID);
        if (found == m_retiredEditors.end() || found->second.model != model)
            continue;
        auto leases = std::move(found->second.controller.inputProtectionLeases);
        m_retiredEditors.erase(found);
        releaseInputProtectionLeases(leases);
    }
    scheduleRetiredEditorWatch();
}

void EditorWindowStore::scheduleRetiredEditorWatch()
{
    if (m_isWatchScheduled || m_retiredEditors.empty() || !m_watchExecutor)
        return;
    m_isWatchScheduled = true;
    m_watchExecutor->postAfter(retiredEditorWatchInterval, [this, token = std::weak_ptr(m_watchToken)] {
        if (token.expired())
            return;
        m_isWatchScheduled = false;
        reviewRetiredEditors();
    });
}

}
