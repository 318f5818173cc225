#include "app/state/AppState.h"
#include "app/state/AppStateInBackground.h"

#include "app/recovery/EditDraftDiscard.h"
#include "app/recovery/EditDraftFootage.h"
#include "app/recovery/RecordingRescueOperations.h"
#include "app/recovery/TemporaryRecordingOwnershipRegistry.h"
#include "app/recovery/TemporaryRecordingStore.h"
#include "app/state/alerts/AppAlertPresenter.h"
#include "app/state/alerts/EditDraftRestorePrompt.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/state/windows/FolderRevealer.h"
#include "app/storage/drafts/EditDraftAutosaver.h"
#include "app/storage/drafts/EditDraftOpenedBundleSnapshot.h"
#include "app/storage/drafts/EditDraftStore.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/package/ProjectDocumentLoad.h"
#include "platform/exec/WhenReady.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/image/ImageEncoding.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace kestrovane {

namespace {

using Action = EditDraftRestorePrompt::Action;
using Style = AppAlertPresenter::Style;
namespace Planner = EditDraftRestorePlanner;

EditDraftRestoredNotice noticeFor(Planner::UntitledReason reason)
{
    return reason == Planner::UntitledReason::neverSaved ? EditDraftRestoredNotice::neverSaved : EditDraftRestoredNotice::untitledCopy;
}

std::vector<EditDraftEnvelope> envelopesOf(const std::vector<AppState::EditDraftCandidate>& candidates)
{
    std::vector<EditDraftEnvelope> envelopes;
    envelopes.reserve(candidates.size());
    for (const auto& candidate : candidates)
        envelopes.push_back(candidate.envelope);
    return envelopes;
}

bool anyPathMissing(const std::vector<std::string>& paths)
{
    return std::any_of(paths.begin(), paths.end(), [](const std::string& path) {
        std::error_code error;
        return !std::filesystem::exists(path, error);
    });
}

// The package as it is now, read again just before a draft is bound to it.
struct ReloadedOriginal {
    std::optional<ProjectDocument> document;
    std::optional<std::vector<std::uint8_t>> fingerprint;
};

ReloadedOriginal reloadOriginal(const Url& url, const DefaultsReading& preferences)
{
    ReloadedOriginal reloaded;
    try {
        reloaded.document = ProjectBundleIO::loadProjectDocument(url, preferences);
    } catch (const std::exception&) {
        // An unreadable package opens the draft untitled; the reason needs no message.
        return reloaded;
    }
    if (!reloaded.document->openedVersion)
        return reloaded;
    if (auto snapshot = EditDraftOpenedBundleSnapshot::destinationSnapshot(url, reloaded.document->openedVersion->stamp))
        reloaded.fingerprint = snapshot->manifestFingerprint;
    return reloaded;
}

}

const Log& AppState::editDraftRestoreLogger()
{
    static const Log log("EditDraft");
    return log;
}

void AppState::afterLaunchTask(const std::optional<LaunchTask>& task, std::function<void(AppState&)> then)
{
    if (!task || task->wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        then(*this);
        return;
    }
    // Waited for off the main thread, which keeps running so that a prompt task that itself runs there
    // can finish.
    whenReady(*task, [weak = weak_from_this(), executor = m_environment.mainExecutor.poster(), then = std::move(then)] {
        executor.post([weak, then] {
            if (auto state = weak.lock())
                then(*state);
        });
    });
}

EditDraftStore AppState::applicationDraftStore() const
{
    return EditDraftStore(RecordingStorageNamespace::currentApplicationSupportDirectoryURL() / "Drafts", EditDraftLimits::production(),
        &m_environment.lease, m_environment.preferences);
}

void AppState::checkPendingEditDraftsOnLaunchIfNeeded()
{
    auto& record = m_environment.launchRecord;
    if (record.hasCheckedEditDraftsOnLaunch)
        return;
    // Set before anything waits: a prompt's modal loop may run a second call meanwhile.
    record.hasCheckedEditDraftsOnLaunch = true;
    std::weak_ptr<AppState> weak = weak_from_this();
    m_environment.mainExecutor.post([weak] {
        auto state = weak.lock();
        if (!state)
            return;
        state->afterLaunchTask(state->m_environment.lease.startupTask(), [](AppState& state) {
            // Read only now: the rescue check may have started its prompt while the lease started up.
            state.afterLaunchTask(state.m_environment.launchRecord.launchRescuePromptTask, [](AppState& state) {
                if (state.m_environment.lease.state().phase != SharedRecoveryProcessLease::Phase::ready)
                    return;
                state.offerPendingEditDrafts(state.applicationDraftStore());
            });
        });
    });
}

void AppState::pendingEditDraftCandidates(const EditDraftStore& store, std::function<void(std::vector<EditDraftCandidate>)> done)
{
    inBackground<std::vector<EditDraftStore::Entry>>([store] { return store.entries(); },
        [done = std::move(done)](AppState& state, std::vector<EditDraftStore::Entry> entries) {
            std::vector<EditDraftEnvelope> restorable;
            for (auto& entry : entries) {
                if (auto* draft = std::get_if<EditDraftStore::Restorable>(&entry.state))
                    restorable.push_back(std::move(draft->envelope));
            }
            auto offered = Planner::promptDrafts(restorable, EditDraftAutosaver::liveDraftIDs());
            if (offered.empty()) {
                done({});
                return;
            }
            state.inBackground<std::vector<EditDraftDiscard::DiskObservation>>(
                [offered] {
                    std::vector<EditDraftDiscard::DiskObservation> observations;
                    for (const auto& envelope : offered)
                        observations.push_back(EditDraftDiscard::observeDisk(envelope));
                    return observations;
                },
                [done, offered](AppState& state, std::vector<EditDraftDiscard::DiskObservation> observations) {
                    // Looked up only now, so an editor opened while the disk was observed counts.
                    std::vector<EditDraftCandidate> candidates;
                    for (std::size_t index = 0; index < offered.size(); ++index) {
                        const auto& envelope = offered[index];
                        bool originalIsOpen = envelope.origin
                            && state.m_environment.editorWindows.sessionID(Url::fileUrl(envelope.origin->filePath)).has_value();
                        Planner::Observation observation { observations[index].original, originalIsOpen,
                            observations[index].missingMediaPaths };
                        candidates.push_back({ envelope, Planner::plan(envelope, observation) });
                    }
                    done(std::move(candidates));
                });
        });
}

void AppState::offerPendingEditDrafts(const EditDraftStore& store, std::function<void()> done)
{
    std::weak_ptr<AppState> weak = weak_from_this();
    pendingEditDraftCandidates(store, [weak, store, done = std::move(done)](std::vector<EditDraftCandidate> candidates) {
        if (auto state = weak.lock())
            state->offerPendingEditDrafts(std::move(candidates), store, done);
    });
}

void AppState::offerPendingEditDrafts(std::vector<EditDraftCandidate> candidates, const EditDraftStore& store, std::function<void()> done)
{
    auto finish = [&done] {
        if (done)
            done();
    };
    std::vector<EditDraftCandidate> restorable;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(restorable),
        [](const EditDraftCandidate& candidate) { return candidate.isRestorable(); });
    auto& alerts = m_environment.alerts;

    if (!restorable.empty()) {
        // Drafts that cannot reopen are left unmentioned and on disk for a later launch.
        auto envelopes = envelopesOf(restorable);
        auto prompt = EditDraftRestorePrompt::restore(envelopes, *m_environment.preferences);
        auto action = prompt.action(alerts.presentChoices(prompt.title, prompt.message, prompt.choices, Style::informational));
        if (action == Action::restore) {
            restoreEditDrafts(std::move(restorable), store, std::move(done));
            return;
        }
        if (action == Action::discard)
            confirmAndDiscardEditDrafts(envelopes, store);
        finish();
        return;
    }
    if (candidates.empty()) {
        finish();
        return;
    }

    // Only the newest draft that cannot reopen is offered; the others wait for the next launch.
    const auto& newest = candidates.front();
    const auto& missing = std::get<Planner::Unavailable>(newest.plan).missingMediaPaths;
    auto prompt = EditDraftRestorePrompt::missingMedia(newest.envelope, missing, *m_environment.preferences);
    auto action = prompt.action(alerts.presentChoices(prompt.title, prompt.message, prompt.choices, Style::informational));
    if (action == Action::showInFinder && !missing.empty())
        revealNearestExistingFolder(missing.front());
    else if (action == Action::discard)
        confirmAndDiscardEditDrafts({ newest.envelope }, store);
    finish();
}

void AppState::restoreEditDrafts(std::vector<EditDraftCandidate> candidates, const EditDraftStore& store, std::function<void()> done)
{
    if (!canBeginExternalEditorPresentation(true)) {
        if (done)
            done();
        return;
    }
    runEditorHandOverSteps();
    if (candidates.size() > EditDraftRestorePrompt::restoreLimit)
        candidates.erase(candidates.begin() + EditDraftRestorePrompt::restoreLimit, candidates.end());
    restoreEditDraftsFrom(std::make_shared<std::vector<EditDraftCandidate>>(std::move(candidates)), 0, store, std::move(done));
}

void AppState::restoreEditDraftsFrom(std::shared_ptr<std::vector<EditDraftCandidate>> candidates, std::size_t next,
    const EditDraftStore& store, std::function<void()> done)
{
    if (next >= candidates->size()) {
        if (done)
            done();
        return;
    }
    // One after another: each editor opens before the next draft is looked at.
    std::weak_ptr<AppState> weak = weak_from_this();
    restoreEditDraft((*candidates)[next], store, [weak, candidates, next, store, done](bool opened) {
        if (!opened)
            editDraftRestoreLogger().error("Could not open a restored draft; it stays for the next launch");
        if (auto state = weak.lock())
            state->restoreEditDraftsFrom(candidates, next + 1, store, done);
    });
}

void AppState::restoreEditDraft(EditDraftCandidate candidate, const EditDraftStore& store, std::function<void(bool)> done)
{
    auto required = Planner::requiredMediaPaths(candidate.envelope);
    inBackground<bool>([required] { return anyPathMissing(required); },
        [candidate = std::move(candidate), store, done = std::move(done)](AppState& state, bool mediaMissing) mutable {
            if (mediaMissing) {
                done(false);
                return;
            }
            const auto& envelope = candidate.envelope;
            if (std::holds_alternative<Planner::Unavailable>(candidate.plan)) {
                done(false);
                return;
            }
            if (auto* untitled = std::get_if<Planner::OpenUntitled>(&candidate.plan)) {
                auto notice = noticeFor(untitled->reason);
                auto document = envelope.document;
                state.finishRestoringEditDraft(std::move(candidate), std::move(document), std::nullopt, notice, store, std::move(done));
                return;
            }
            // Planned at the prompt to reopen over its package: plan again against the package as it
            // is now, since the user may have changed or opened it since.
            auto url = Url::fileUrl(std::get<Planner::OpenOriginal>(candidate.plan).filePath);
            state.inBackground<ReloadedOriginal>([url, preferences = state.m_environment.preferences] { return reloadOriginal(url, *preferences); },
                [candidate = std::move(candidate), url, store, done = std::move(done)](AppState& state, ReloadedOriginal reloaded) mutable {
                    bool originalIsOpen = state.m_environment.editorWindows.sessionID(url).has_value();
                    auto plan = Planner::plan(candidate.envelope, { Planner::OriginalFile::present(reloaded.fingerprint), originalIsOpen, {} });
                    auto document = candidate.envelope.document;
                    if (std::holds_alternative<Planner::OpenOriginal>(plan)) {
                        document.project.bundleSourceProvenance = reloaded.document->project.bundleSourceProvenance;
                        document.openedVersion = reloaded.document->openedVersion;
                        state.finishRestoringEditDraft(std::move(candidate), std::move(document), url,
                            EditDraftRestoredNotice::boundToOriginal, store, std::move(done));
                    } else if (auto* untitled = std::get_if<Planner::OpenUntitled>(&plan)) {
                        state.finishRestoringEditDraft(std::move(candidate), std::move(document), std::nullopt, noticeFor(untitled->reason),
                            store, std::move(done));
                    } else {
                        done(false);
                    }
                });
        });
}

void AppState::finishRestoringEditDraft(EditDraftCandidate candidate, ProjectDocument document, std::optional<Url> fileURL,
    EditDraftRestoredNotice notice, const EditDraftStore& store, std::function<void(bool)> done)
{
    auto open = [candidate, fileURL, notice, done](AppState& state, ProjectDocument document) {
        state.releaseCrashedEditorLeases(candidate.envelope.temporaryRecordingPaths());
        auto session = state.m_environment.editorWindows.show(document, fileURL, candidate.envelope, notice, state);
        done(session.has_value());
    };
    // The edited still is read only for a draft whose still was edited; a still that cannot be read
    // leaves the editor on the project's own picture.
    std::optional<std::filesystem::path> stillURL;
    if (document.editorState.screenshotImageModified)
        stillURL = store.screenshotImageURL(candidate.envelope);
    if (!stillURL) {
        open(*this, std::move(document));
        return;
    }
    auto shared = std::make_shared<ProjectDocument>(std::move(document));
    inBackground<std::optional<QImage>>([store, still = *stillURL]() -> std::optional<QImage> {
        auto bytes = store.readRegularFile(still, store.limits().maximumDraftBytes);
        if (!bytes)
            return std::nullopt;
        return decodedImage(*bytes);
    },
        [open, shared](AppState& state, std::optional<QImage> still) {
            if (still)
                shared->project.transientSourceImage = std::make_shared<const QImage>(std::move(*still));
            open(state, std::move(*shared));
        });
}

void AppState::confirmAndDiscardEditDrafts(const std::vector<EditDraftEnvelope>& envelopes, const EditDraftStore& store)
{
    auto& alerts = m_environment.alerts;
    auto confirmation = EditDraftRestorePrompt::discardConfirmation(envelopes);
    if (confirmation.action(alerts.presentChoices(confirmation.title, confirmation.message, confirmation.choices, Style::informational))
        != Action::discard)
        return;

    auto& rescue = *m_environment.recordingRescue;
    std::vector<RecordingRescueNotice> notices;
    for (const auto& envelope : envelopes) {
        TemporaryRecordingStore temporaryStore(std::nullopt, &m_environment.lease);
        try {
            if (auto notice = EditDraftDiscard::discard(envelope, store, rescue, temporaryStore, m_environment.clock.wallNow()))
                notices.push_back(std::move(*notice));
        } catch (const std::exception& error) {
            // The draft stays on disk and is offered again at the next launch.
            editDraftRestoreLogger().error("Could not discard a draft", { privateField("error", error.what()) });
        }
    }
    if (notices.empty())
        return;
    for (const auto& notice : notices) {
        try {
            rescue.acknowledgePendingNotice(notice, m_environment.clock.wallNow());
        } catch (const std::exception&) {
            // It stays unacknowledged in the notice journal and is announced again later.
        }
    }
    const auto& folder = notices.back().directoryURL;
    auto kept = EditDraftRestorePrompt::recordingKept(folder);
    if (kept.action(alerts.presentChoices(kept.title, kept.message, kept.choices, Style::informational)) == Action::showInFinder)
        m_environment.folderRevealer.revealFolder(folder);
}

void AppState::releaseCrashedEditorLeases(const std::vector<std::string>& paths)
{
    auto& rescue = *m_environment.recordingRescue;
    TemporaryRecordingStore temporaryStore(std::nullopt, &m_environment.lease);
    for (const auto& url : EditDraftFootage::temporaryRecordingURLs(paths, temporaryStore)) {
        auto key = TemporaryRecordingOwnershipRegistry::canonicalPath(url);
        // Held from the count to the ledger write, so no holder can appear in between.
        std::lock_guard guard(TemporaryRecordingOwnershipRegistry::lock());
        if (TemporaryRecordingOwnershipRegistry::ownerCountWhileLocked(key) > 0)
            continue;
        try {
            rescue.clearUnsavedEditorSourceProtection(url);
        } catch (const std::exception& error) {
            editDraftRestoreLogger().error("Could not clear a crashed editor's recording lease", { privateField("error", error.what()) });
        }
    }
}

}
