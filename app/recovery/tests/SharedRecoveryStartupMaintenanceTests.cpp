#include "app/recovery/SharedRecoveryStartupMaintenance.h"
#include "app/recovery/tests/LaunchRecoveryFixture.h"
#include "app/storage/drafts/EditDraftStore.h"
#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "app/storage/tests/TemporaryPreferences.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace sharedRecoveryStartupMaintenanceTests {

using namespace kestrovane;
using Record = DurableTemporaryRecord;
using PathList = std::vector<std::string>;

namespace {

// A ready lease with its journal and draft folder, and a defaults store holding the pending list.
struct MaintenanceFixture : test::JournalFixture {
    std::filesystem::path outputs = std::filesystem::canonical(folder.path()) / "outputs";
    UserDefaults defaults { folder / "defaults.json" };
    std::unique_ptr<DurableTemporaryJournal> durableJournal = journal();
    test::TemporaryPreferences preferences;
    EditDraftStore drafts { storageRoot() / "Drafts", EditDraftLimits::production(), &lease, preferences.defaults };
    SharedRecoveryStartupMaintenance::RecordingRecovery recordings = test::recordingRecoveryOn(lease,
        std::make_shared<UserDefaults>(folder / "rescue-defaults.json"), std::make_shared<const EditDraftStore>(drafts));

    MaintenanceFixture() { std::filesystem::create_directory(outputs); }

    void setPending(const PathList& paths) { DurableOutputFile::registerPendingTemporaryPaths(paths, defaults); }

    PathList pending() { return DurableOutputFile::pendingTemporaryPaths(defaults); }

    SharedRecoveryStartupOutcome run() { return SharedRecoveryStartupMaintenance::run(*durableJournal, drafts, recordings, defaults, Iso8601::now()); }
};

}

TEST(SharedRecoveryStartupMaintenance, ALeftoverPendingTemporaryBecomesPreservedRecoveryAndLeavesTheList)
{
    MaintenanceFixture fixture;
    auto kept = fixture.outputs / ".kestrovane-durable-kept.tmp.mov";
    auto gone = fixture.outputs / ".kestrovane-durable-gone.tmp.mov";
    test::writeFile(kept, "frames");
    fixture.setPending({ kept.string(), gone.string() });

    auto outcome = fixture.run();

    auto records = fixture.durableJournal->recordsSnapshot();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].temporaryPath, kept.string());
    EXPECT_EQ(records[0].phase, Record::Phase::preservedRecovery);
    EXPECT_EQ(outcome.preservedPaths, PathList { kept.string() });
    EXPECT_EQ(outcome.recoveryRecordIDs, std::unordered_set<Uuid> { records[0].id });
    EXPECT_TRUE(outcome.retainedLegacyPaths.empty());
    EXPECT_TRUE(outcome.regularExportRecoveryPaths.empty());
    EXPECT_TRUE(fixture.pending().empty());
    EXPECT_EQ(test::readFile(kept), "frames");
}

TEST(SharedRecoveryStartupMaintenance, RecordsTheSweepSettlesLeaveTheOutcomeAndKeptOnesStay)
{
    MaintenanceFixture fixture;
    auto vanished = fixture.outputs / ".kestrovane-durable-vanished.tmp";
    fixture.durableJournal->registerBuilding(vanished, fixture.outputs / "a.kestrovane", { 1, 2, 3, S_IFDIR }, std::nullopt, std::nullopt);
    auto uncertain = fixture.outputs / ".kestrovane-durable-uncertain.tmp";
    test::writeFile(fixture.outputs / "plain", "not a folder");
    fixture.durableJournal->registerBuilding(uncertain, fixture.outputs / "plain" / "b.kestrovane", { 1, 2, 4, S_IFDIR }, std::nullopt,
        std::nullopt);
    fixture.durableJournal->prepareRename(uncertain, fixture.outputs / "plain" / "b.kestrovane", std::nullopt,
        Record::Operation::atomicExclusive, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    Uuid keptID;
    for (const auto& record : fixture.durableJournal->recordsSnapshot()) {
        if (record.temporaryPath == uncertain.string())
            keptID = record.id;
    }

    auto outcome = fixture.run();

    EXPECT_EQ(outcome.recoveryRecordIDs, std::unordered_set<Uuid> { keptID });
    EXPECT_EQ(outcome.uncertainDestinationPaths, PathList { (fixture.outputs / "plain" / "b.kestrovane").string() });
    EXPECT_TRUE(outcome.preservedPaths.empty());
}

TEST(SharedRecoveryStartupMaintenance, AnUnreadableJournalStopsTheMaintenanceAndIsNeverRewritten)
{
    MaintenanceFixture fixture;
    auto pendingPath = (fixture.outputs / ".kestrovane-durable-kept.tmp.mov").string();
    test::writeFile(pendingPath, "frames");
    fixture.setPending({ pendingPath });
    std::filesystem::create_directories(fixture.journalFolder());
    std::filesystem::permissions(fixture.journalFolder(), std::filesystem::perms::owner_all);
    test::writeFile(fixture.journalFile(), "{ not a journal");
    std::filesystem::permissions(fixture.journalFile(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    try {
        fixture.run();
        FAIL() << "an unreadable journal must stop the maintenance";
    } catch (const SharedRecoveryStartupError& error) {
        EXPECT_EQ(error, SharedRecoveryStartupError::unreadableDurableOutputJournal(fixture.durableJournal->storageURL(), { pendingPath }));
        EXPECT_EQ(error.code(), "sharedRecoveryStartup.unreadableDurableOutputJournal");
    }
    EXPECT_EQ(test::readFile(fixture.journalFile()), "{ not a journal");
    EXPECT_EQ(fixture.pending(), PathList { pendingPath });
    EXPECT_EQ(test::readFile(pendingPath), "frames");
}

TEST(SharedRecoveryStartupMaintenance, WithoutMutationOwnershipTheLeaseErrorIsThrownAndNothingIsDone)
{
    MaintenanceFixture fixture;
    auto pendingPath = (fixture.outputs / ".kestrovane-durable-kept.tmp.mov").string();
    fixture.setPending({ pendingPath });
    SharedRecoveryProcessLease idle(fixture.folder / "elsewhere", SharedRecoveryProcessLease::sharedLockFilename);
    DurableTemporaryJournal unowned(fixture.journalFile(), DurableTemporaryJournal::StoragePurpose::projectRecovery, &idle);

    EXPECT_THROW(SharedRecoveryStartupMaintenance::run(unowned, fixture.drafts, fixture.recordings, fixture.defaults, Iso8601::now()),
        SharedRecoveryProcessLease::LeaseError);

    EXPECT_EQ(fixture.pending(), PathList { pendingPath });
    EXPECT_FALSE(std::filesystem::exists(fixture.journalFile()));
}

TEST(SharedRecoveryStartupMaintenance, TemporaryNamesOurEarlierWritersLeftGoAndAllOthersStay)
{
    MaintenanceFixture fixture;
    fixture.durableJournal->recordsSnapshot();
    const std::string uuid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    auto suites = fixture.defaults.file().parent_path();
    struct Case {
        const char* name;
        std::filesystem::path path;
        bool anotherOwner;
        bool removed;
    };
    std::vector<Case> cases {
        { "an interrupted journal write", fixture.journalFolder() / (".temporary-items-v1.json." + uuid + ".tmp"), false, true },
        { "an interrupted preferences write", suites / ".defaults.json.tmp-4711", false, true },
        { "another suite's interrupted write", suites / ".standard.json.tmp-12", false, true },
        { "another name beside the journal", fixture.journalFolder() / ".temporary-items-v1.json.keep", false, false },
        { "another name beside the preferences", suites / ".defaults.json.bak", false, false },
    };
    if (::geteuid() == 0)
        cases.push_back({ "another user's file", suites / ".other.json.tmp-9", true, false });
    for (const auto& testCase : cases) {
        test::writeFile(testCase.path, "partial");
        if (testCase.anotherOwner) {
            ASSERT_EQ(::lchown(testCase.path.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)), 0);
        }
    }

    auto first = SharedRecoveryStartupMaintenance::run(*fixture.durableJournal, fixture.drafts, fixture.recordings, fixture.defaults, Iso8601::now(),
        processStartTime());
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.name) + ", written after this process started");
        EXPECT_TRUE(std::filesystem::exists(testCase.path));
    }
    EXPECT_TRUE(first.leftoverTemporaryPaths.empty());

    auto second = SharedRecoveryStartupMaintenance::run(*fixture.durableJournal, fixture.drafts, fixture.recordings, fixture.defaults, Iso8601::now(),
        test::nextLaunchTime());
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.name) + ", written before the launch");
        EXPECT_EQ(std::filesystem::exists(testCase.path), !testCase.removed);
    }
    EXPECT_TRUE(second.leftoverTemporaryPaths.empty());
}

}
