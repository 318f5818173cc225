#pragma once

#include "app/recovery/SharedRecoveryStartupMaintenance.h"
#include "app/storage/drafts/EditDraftStore.h"
#include "app/storage/tests/EditDraftTestSupport.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Url.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kestrovane::test {

// The launch's recording rescue on the fixture's folders and lease: the default session journal,
// ledger and temporary recordings folder, the drafts given, and a movie check that takes every file
// as playable.
inline SharedRecoveryStartupMaintenance::RecordingRecovery recordingRecoveryOn(SharedRecoveryProcessLease& lease,
    std::shared_ptr<UserDefaults> recoveryDefaults, std::shared_ptr<const EditDraftStore> drafts,
    CrashedRecordingSweeper::PlayableFileCheck playableFileCheck = [](const Url&) {})
{
    RecordingRescueStore rescueStore(RecordingRescueStore::Locations {}, std::move(recoveryDefaults), &lease, FileSystem::real(),
        [&lease] { return TemporaryRecordingStore(std::nullopt, &lease); });
    return { TemporaryRecordingStore(std::nullopt, TemporaryRecordingStore::defaultRetentionDays, TemporaryRecordingStore::defaultMaxTotalBytes,
                 std::move(rescueStore), RecordingSessionJournal(std::nullopt, &lease), std::move(drafts), &lease),
        std::move(playableFileCheck) };
}

// A ready lease with the temporary-item journal, the drafts folder, the temporary recordings folder
// and the recovery defaults of one launch.
struct LaunchRecoveryFixture : JournalFixture {
    std::shared_ptr<UserDefaults> recoveryDefaults = std::make_shared<UserDefaults>(folder / "defaults.json");
    TemporaryPreferences preferences;
    std::shared_ptr<const EditDraftStore> drafts = std::make_shared<const EditDraftStore>(storageRoot() / "Drafts", EditDraftLimits::production(),
        &lease, preferences.defaults);
    std::unique_ptr<DurableTemporaryJournal> durableJournal = journal();
    SharedRecoveryStartupMaintenance::RecordingRecovery recordings = recordingRecoveryOn(lease, recoveryDefaults, drafts);

    const TemporaryRecordingStore& temporaryStore() const { return recordings.temporaryStore; }
    std::filesystem::path temporaryFolder() const { return temporaryStore().recordingsDirectoryURL(true); }
    std::filesystem::path sessionFile() const { return temporaryStore().sessionJournal().storageURL(); }
    std::filesystem::path ledgerFile() const { return temporaryStore().rescueStore().ownershipLedger().storageURL(); }

    SharedRecoveryStartupOutcome run()
    {
        return SharedRecoveryStartupMaintenance::run(*durableJournal, *drafts, recordings, *recoveryDefaults, Iso8601::now());
    }

    // A recording in the temporary folder, or at any other path, last changed `age` ago.
    std::filesystem::path recording(const std::filesystem::path& url, std::chrono::hours age = std::chrono::hours(0)) const
    {
        std::filesystem::create_directories(url.parent_path());
        writeFile(url, "movie");
        std::filesystem::last_write_time(url, std::filesystem::file_time_type::clock::now() - age);
        return url;
    }

    // A draft naming the recordings, written `age` ago; drafts older than 30 days are pruned.
    Uuid draft(const std::vector<std::string>& recordingPaths, std::chrono::hours age) const
    {
        auto envelope = sampleEnvelope(Uuid::random(), recordingPaths);
        envelope.writtenAt = Iso8601::now() - age;
        const auto file = storageRoot() / "Drafts" / envelope.draftID.string() / "draft.json";
        std::filesystem::create_directories(file.parent_path());
        writeFile(file, EditDraftEnvelope::encode(envelope));
        return envelope.draftID;
    }

    bool draftExists(const Uuid& draftID) const { return std::filesystem::exists(storageRoot() / "Drafts" / draftID.string()); }
};

}
