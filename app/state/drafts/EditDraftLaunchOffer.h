#pragma once

#include "app/storage/drafts/EditDraftEnvelope.h"
#include "app/storage/drafts/EditDraftRestoredNotice.h"
#include "app/storage/drafts/EditDraftRestorePlanner.h"
#include "platform/fs/Url.h"
#include "platform/uuid/Uuid.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrovane {

class AppAlertPresenter;
class Clock;
class EditDraftStore;
class FolderRevealer;
class Log;
class RecordingRescueOperations;
class SharedRecoveryProcessLease;
class UserDefaults;
struct ProjectDocument;

// The edit drafts the previous run left, offered back once per process at launch: the restore and
// missing-media prompts, the editors the chosen drafts reopen in, and the discard of the others.
// Everything runs on the main thread; listing and observing the disk run on the worker pool and hand
// back values. Every step that waits goes through its host, which drops it once the application state
// is gone, so the flow then ends without touching the disk. Owned by the application state.
class EditDraftLaunchOffer {
public:
    using LaunchTask = std::shared_future<void>;

    // A draft found at launch with the way it would reopen.
    struct Candidate {
        EditDraftEnvelope envelope;
        EditDraftRestorePlanner::Plan plan;

        bool isRestorable() const { return !std::holds_alternative<EditDraftRestorePlanner::Unavailable>(plan); }
    };

    // What the offer needs of the machine; all outlive it.
    struct Services {
        const Clock& clock;
        SharedRecoveryProcessLease& lease;
        AppAlertPresenter& alerts;
        FolderRevealer& folderRevealer;
        // Set once the drafts were offered in this process.
        bool& hasCheckedOnLaunch;
        // The recording-rescue prompt of this launch, read only when the lease has started up.
        const std::optional<LaunchTask>& launchRescuePromptTask;
        std::shared_ptr<UserDefaults> preferences;
        std::shared_ptr<RecordingRescueOperations> recordingRescue;
    };

    // What the offer needs of the rest of the application state.
    class Host {
    public:
        // Runs the work in a main-thread task while the state exists.
        virtual void onMain(std::function<void()> work) = 0;
        // Runs the work on the worker pool, then its continuation on the main thread while the state
        // exists.
        virtual void inBackground(std::function<void()> work, std::function<void()> then) = 0;
        // Continues on the main thread once the task has ended (at once without one) while the state
        // exists; the main thread keeps running meanwhile.
        virtual void afterLaunchTask(const std::optional<LaunchTask>&, std::function<void()> then) = 0;
        virtual bool canBeginExternalEditorPresentation(bool presentsError) = 0;
        virtual void runEditorHandOverSteps() = 0;
        virtual void revealNearestExistingFolder(const std::filesystem::path& file) = 0;
        // Whether an editor has the package open.
        virtual bool isEditorShowing(const Url& package) const = 0;
        // Opens the draft's document in an editor; answers its session, none when none opened.
        virtual std::optional<Uuid> showRestoredDraft(const ProjectDocument&, const std::optional<Url>& fileURL,
            const EditDraftEnvelope&, EditDraftRestoredNotice) = 0;

    protected:
        ~Host() = default;
    };

    EditDraftLaunchOffer(Services, Host&);
    EditDraftLaunchOffer(const EditDraftLaunchOffer&) = delete;
    EditDraftLaunchOffer& operator=(const EditDraftLaunchOffer&) = delete;

    // Once per process, after the recovery lease's start-up and the recording-rescue prompt have
    // ended, offers the drafts the previous run left, but only when the lease is ready.
    void checkPendingEditDraftsOnLaunchIfNeeded();
    // The drafts the user answers for: the restore prompt for those that can reopen, else the
    // missing-media prompt for the newest one that cannot. `done` runs when the answer is carried out.
    void offerPendingEditDrafts(const EditDraftStore&, std::function<void()> done = {});
    // The restorable drafts that no live editor owns, newest first, each with its plan.
    void pendingEditDraftCandidates(const EditDraftStore&, std::function<void(std::vector<Candidate>)>);
    // Opens the first five drafts in editors, one after another.
    void restoreEditDrafts(std::vector<Candidate>, const EditDraftStore&, std::function<void()> done = {});
    // Opens one draft, bound to its package only when the package is still the draft's base version.
    // Answers whether an editor now shows it; a draft that did not open stays on disk.
    void restoreEditDraft(Candidate, const EditDraftStore&, std::function<void(bool)> done);
    // Asks for confirmation, then discards each draft, keeping never-saved recordings aside.
    void confirmAndDiscardEditDrafts(const std::vector<EditDraftEnvelope>&, const EditDraftStore&);
    // Lets go of the unsaved-editor protections a crashed editor left on its temporary recordings,
    // except for recordings an editor or export of this process holds.
    void releaseCrashedEditorLeases(const std::vector<std::string>& paths);

    static const Log& logger();

private:
    template<typename Result>
    void inBackground(std::function<Result()> work, std::function<void(Result)> then);
    void offerPendingEditDrafts(std::vector<Candidate>, const EditDraftStore&, std::function<void()> done);
    void restoreEditDraftsFrom(std::shared_ptr<std::vector<Candidate>>, std::size_t next, const EditDraftStore&, std::function<void()> done);
    void finishRestoringEditDraft(Candidate, ProjectDocument, std::optional<Url> fileURL, EditDraftRestoredNotice, const EditDraftStore&,
        std::function<void(bool)> done);
    EditDraftStore applicationDraftStore() const;

    Services m_services;
    Host& m_host;
};

}
