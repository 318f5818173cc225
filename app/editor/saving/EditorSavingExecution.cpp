#include "app/editor/saving/EditorSaving.h"

#include "app/editor/core/EditorCore.h"
#include "platform/error/ErrorDescription.h"
#include "app/model/project/ProjectBundleError.h"
#include "app/recovery/recordings/TemporaryRecordingStore.h"
#include "app/storage/package/ProjectSaveInputLeaseHandoff.h"
#include "platform/log/ElapsedTimer.h"
#include "app/editor/core/EditorLogs.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"

#include <unordered_set>
#include <utility>
#include <variant>

namespace kestrovane {

namespace {

// One save's duration, logged once when it ends, however it ends.
class SaveInterval {
public:
    SaveInterval() = default;
    SaveInterval(const SaveInterval&) = delete;
    SaveInterval& operator=(const SaveInterval&) = delete;
    ~SaveInterval() { end(); }

    void end()
    {
        if (std::exchange(m_ended, true))
            return;
        Log("Performance").debug("ProjectSave", { publicField("milliseconds", m_timer.elapsedMilliseconds()) });
    }

private:
    ElapsedTimer m_timer;
    bool m_ended = false;
};

// Everything one save execution carries from the main thread to the package writer and back.
struct SaveExecution {
    SaveExecution(Url destinationURL, QueuedProjectSaveRequest request, ExportOutputPathRegistry::ProjectSaveLease projectSaveLease)
        : destinationURL(std::move(destinationURL))
        , request(std::move(request))
        , projectSaveLease(std::move(projectSaveLease))
    {
    }

    Url destinationURL;
    QueuedProjectSaveRequest request;
    std::optional<ProjectBundleIO::SaveDestinationSnapshot> predecessorDestinationSnapshot;
    std::vector<ProjectSaveInputLeaseHandoff::BundleInputRebase> predecessorBundleInputRebases;
    ExportOutputPathRegistry::ProjectSaveLease projectSaveLease;
    bool presentsFailureAlert = true;
    EditorSaving::SaveFailure failure;
    EditorSaving::SaveCompletion completion;
    ProjectBundleIO::SaveEnvironment environment;
    SaveInterval interval;
    std::variant<std::monostate, ProjectBundleIO::SavedBundleURLs, std::exception_ptr> outcome;
};

Url standardized(const Url& url)
{
    return url.standardizedFileUrl();
}

}

void EditorSaving::performSave(const Url& to, QueuedProjectSaveRequest saveRequest,
    std::optional<ProjectBundleIO::SaveDestinationSnapshot> predecessorDestinationSnapshot,
    std::vector<ProjectSaveInputLeaseHandoff::BundleInputRebase> predecessorBundleInputRebases,
    ExportOutputPathRegistry::ProjectSaveLease projectSaveLease, bool presentsFailureAlert, SaveFailure failure, SaveCompletion completion)
{
    // Made in place: the interval starts here and must not be copied.
    auto execution = std::make_shared<SaveExecution>(to, std::move(saveRequest), projectSaveLease);
    execution->predecessorDestinationSnapshot = std::move(predecessorDestinationSnapshot);
    execution->predecessorBundleInputRebases = std::move(predecessorBundleInputRebases);
    execution->presentsFailureAlert = presentsFailureAlert;
    execution->failure = std::move(failure);
    execution->completion = std::move(completion);
    execution->environment = m_services.projectSaveEnvironment;
    // The writer asks from its own thread just before it commits; only the registry is touched there.
    execution->environment.authorizeCoordinatedDestination = [projectSaveLease](const Url& destination) {
        const bool reserved = ExportOutputPathRegistry::shared().withState(
            [&](auto& state) { return state.reserveCoordinatedProjectSaveDestination(projectSaveLease, destination); });
        if (!reserved)
            throw ProjectBundleError::destinationInUse();
    };

    auto finish = [saving = m_core.strongReference(*this), execution] {
        auto yield = [&](bool saved) {
            execution->interval.end();
            if (execution->completion)
                execution->completion(saved);
        };
        const auto& request = execution->request;
        if (auto* error = std::get_if<std::exception_ptr>(&execution->outcome)) {
            saving->reportSaveFailure(*error, execution->presentsFailureAlert, execution->failure);
            return yield(false);
        }
        const auto& saved = std::get<ProjectBundleIO::SavedBundleURLs>(execution->outcome);
        const auto rebase = ProjectSaveInputLeaseHandoff::bundleInputRebase(request.content.document.project, saved);
        saving->m_commitTokensByPath.insert_or_assign(request.canonicalQueuePath,
            ProjectSaveCommitToken { request.sequence, saved.validatedVersion,
                rebase ? ProjectSaveInputLeaseHandoff::advancedRebases(execution->predecessorBundleInputRebases, rebase)
                       : std::vector<ProjectSaveInputLeaseHandoff::BundleInputRebase> {} });

        ExportOutputPathRegistry::ProtectedInputSpec installedPackage { saved.validatedVersion.bundleURL, true, saving->m_core.projectSaveQueueID,
            ExportOutputPathRegistry::ProtectedInputSpec::Role::projectBundle };
        auto installedLeases = ExportOutputPathRegistry::shared().withState(
            [&](auto& state) { return state.protectInputs({ installedPackage }, execution->projectSaveLease); });
        // The package is committed either way; unprotected, the editor must not take it as its own.
        if (!installedLeases) {
            saving->reportSaveFailure(
                std::make_exception_ptr(ProjectBundleError::destinationInUse()), execution->presentsFailureAlert, execution->failure);
            return yield(false);
        }
        saving->adoptSavedBundle(request, saved, *installedLeases);
        yield(true);
    };

    m_services.runInBackground([execution, executor = &m_core.mainExecutor(), finish = std::move(finish)]() mutable {
        const auto& content = execution->request.content;
        try {
            execution->outcome = ProjectBundleIO::save(content.document, content.sourceImage.get(), execution->destinationURL,
                execution->request.intent, execution->request.destination, execution->predecessorDestinationSnapshot,
                content.bundleAssetReadLeasesByPath, execution->environment);
        } catch (...) {
            execution->outcome = std::current_exception();
        }
        executor->post(std::move(finish));
    });
}

void EditorSaving::adoptSavedBundle(const QueuedProjectSaveRequest& request, const ProjectBundleIO::SavedBundleURLs& saved,
    const std::vector<ExportOutputPathRegistry::ProtectedInputLease>& installedBundleLeases)
{
    const Url& bundleURL = saved.validatedVersion.bundleURL;
    // An edit made while the writer ran is not in the package. The changes adopting it makes are no edits.
    m_host.openSavedPackage(bundleURL);
    if (request.content.dirtyGeneration == m_dirtyGeneration)
        m_needsSave.set(false);
    m_suppressDirtyTracking = true;
    updateProjectURLsForBundle(saved);
    releaseSavedTemporaryEditorLeaseIfNeeded(request.content.document.project.sourceVideoURL);
    m_host.handOverSavedPackage(installedBundleLeases, bundleURL);
    m_host.noteSavedPackage(bundleURL, saved.validatedVersion.snapshot, request.content.dirtyGeneration, m_dirtyGeneration);
    if (m_services.noteRecentProject)
        m_services.noteRecentProject(bundleURL);
    EditorLogs::saveLoad().info("Project saved to %s", { publicField("name", bundleURL.lastPathComponent()) });
    m_suppressDirtyTracking = false;
}

void EditorSaving::reportSaveFailure(const std::exception_ptr& error, bool presentsFailureAlert, const SaveFailure& failure)
{
    if (m_services.reportProjectFailure)
        m_services.reportProjectFailure(HandledDiagnostics::ProjectOperation::save, error);
    if (presentsFailureAlert)
        showSaveError(error);
    else
        EditorLogs::saveLoad().error("Automation save failed: %{private}s", { privateField("error", errorDescription(error)) });
    if (failure)
        failure(error);
}

void EditorSaving::showSaveError(const std::exception_ptr& error)
{
    const auto description = errorDescription(error);
    if (m_services.presentError)
        m_services.presentError(description);
    EditorLogs::saveLoad().error("Save failed: %s", { publicField("error", description) });
}

// Each change is an assignment of its own, so that every change observer sees each step.
void EditorSaving::updateProjectURLsForBundle(const ProjectBundleIO::SavedBundleURLs& saved)
{
    m_host.rebaseProjectSourceURLAfterSave(saved.sourceVideoURL);
    m_core.updateProject([&](Project& changed) { changed.sourceImageURL = saved.sourceImageURL; });
    m_core.updateProject([&](Project& changed) {
        changed.bundleSourceProvenance = std::make_shared<const ProjectBundleSourceProvenance>(saved.bundleSourceProvenance);
    });

    std::unordered_map<Url, Url> installedCopies;
    for (const auto& [source, installed] : saved.customBackgroundURLBySource)
        installedCopies.insert_or_assign(standardized(source), installed);
    std::unordered_map<Url, Url> newSources;
    auto backgrounds = m_core.project->look.canvasCustomBackgroundURLs;
    for (auto& background : backgrounds)
        background = rewrittenBackgroundURL(background, installedCopies, newSources);
    m_core.updateProject([&](Project& changed) { changed.look.canvasCustomBackgroundURLs = backgrounds; });
    if (const auto inUse = m_core.project->look.canvasCustomBackgroundURL) {
        const auto rewritten = rewrittenBackgroundURL(*inUse, installedCopies, newSources);
        m_core.updateProject([&](Project& changed) { changed.look.canvasCustomBackgroundURL = rewritten; });
    }
    m_host.reloadCustomBackgroundImage();

    std::unordered_set<Url> liveURLs;
    for (const auto& background : m_core.project->look.canvasCustomBackgroundURLs)
        liveURLs.insert(standardized(background));
    if (m_core.project->look.canvasCustomBackgroundURL)
        liveURLs.insert(standardized(*m_core.project->look.canvasCustomBackgroundURL));
    std::erase_if(m_backgroundSourceByLiveURL, [&](const auto& entry) { return !liveURLs.contains(entry.first); });
    for (auto& [live, source] : newSources)
        m_backgroundSourceByLiveURL.insert_or_assign(live, source);
}

// A request captured before an earlier save rewrote a background still names the outside file; the
// remembered source finds the copy this save installed for it.
Url EditorSaving::rewrittenBackgroundURL(const Url& url, const std::unordered_map<Url, Url>& installedCopies,
    std::unordered_map<Url, Url>& newSources) const
{
    const Url liveKey = standardized(url);
    auto remembered = m_backgroundSourceByLiveURL.find(liveKey);
    const Url source = remembered == m_backgroundSourceByLiveURL.end() ? liveKey : remembered->second;
    auto installed = installedCopies.find(liveKey);
    if (installed == installedCopies.end())
        installed = installedCopies.find(source);
    if (installed == installedCopies.end())
        return url;
    newSources.insert_or_assign(standardized(installed->second), source);
    return installed->second;
}

void EditorSaving::releaseSavedTemporaryEditorLeaseIfNeeded(const Url& originalVideoURL)
{
    if (m_core.project->mediaKind != MediaKind::video)
        return;
    const Url original = standardized(originalVideoURL);
    const auto path = original.localFilePath();
    if (!path || !TemporaryRecordingStore().isTemporaryRecordingURL(*path))
        return;
    // The source still lying where it was means the save did not move it into the package.
    if (standardized(m_core.project->sourceVideoURL) == original)
        return;
    m_host.releaseTemporarySourceLeaseAfterSave(original);
}

}
