#include "app/recovery/SharedRecoveryStartupEditDrafts.h"
#include "app/storage/drafts/EditDraftStore.h"
#include "app/storage/tests/EditDraftTestSupport.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <fstream>

namespace sharedRecoveryStartupEditDraftsTests {

using namespace kestrovane;
using Lease = SharedRecoveryProcessLease;

namespace {

class PrepareEditDraftsTest : public ::testing::Test, protected test::RecoveryStorageFixture {
protected:
    std::filesystem::path draftsFolder() const { return storageRoot() / "Drafts"; }
    test::TemporaryPreferences preferences;

    void put(const std::filesystem::path& path, std::string_view bytes) const
    {
        std::filesystem::create_directories(path.parent_path());
        test::writeFile(path, bytes);
    }
};

}

TEST_F(PrepareEditDraftsTest, QuarantinesAndPrunesBeforeTheLeaseIsReady)
{
    Lease lease(storageRoot(), Lease::sharedLockFilename);
    EditDraftStore store(draftsFolder(), EditDraftLimits::production(), &lease, preferences.defaults);
    auto now = Iso8601::now();
    std::filesystem::create_directories(draftsFolder());

    auto corrupt = Uuid::random();
    put(draftsFolder() / corrupt.string() / "draft.json", "not json");
    auto expired = test::sampleEnvelope(Uuid::random(), { "/t/expired.mov" });
    expired.writtenAt = now - std::chrono::hours(24 * 40);
    put(draftsFolder() / expired.draftID.string() / "draft.json", EditDraftEnvelope::encode(expired));
    auto current = test::sampleEnvelope(Uuid::random(), { "/t/current.mov" });
    current.writtenAt = now;
    put(draftsFolder() / current.draftID.string() / "draft.json", EditDraftEnvelope::encode(current));

    std::optional<Lease::Phase> phaseDuringRecovery;
    SharedRecoveryStartupMaintenance::EditDraftPreparation preparation;
    lease.start([&] {
        preparation = SharedRecoveryStartupMaintenance::prepareEditDrafts(store, now);
        phaseDuringRecovery = lease.state().phase;
    }).wait();

    EXPECT_EQ(phaseDuringRecovery, Lease::Phase::recovering);
    EXPECT_EQ(lease.state().phase, Lease::Phase::ready);
    EXPECT_FALSE(std::filesystem::exists(draftsFolder() / corrupt.string() / "draft.json"));
    EXPECT_FALSE(std::filesystem::exists(draftsFolder() / expired.draftID.string()));
    EXPECT_TRUE(std::filesystem::exists(draftsFolder() / current.draftID.string() / "draft.json"));
    EXPECT_TRUE(preparation.draftOwnedPaths.contains("/t/current.mov"));
    EXPECT_FALSE(preparation.draftOwnedPaths.contains("/t/expired.mov"));
}

TEST_F(PrepareEditDraftsTest, FailuresAreLoggedAndTheRestGoesOn)
{
    // A lease that never started refuses every change.
    Lease idle(storageRoot(), Lease::sharedLockFilename);
    EditDraftStore store(draftsFolder(), EditDraftLimits::production(), &idle, preferences.defaults);
    auto kept = test::sampleEnvelope(Uuid::random(), { "/t/kept.mov" });
    put(draftsFolder() / kept.draftID.string() / "draft.json", "not json");
    put(draftsFolder() / kept.draftID.string() / "protection.json", R"({"schemaVersion":1,"temporaryRecordingPaths":["/t/kept.mov"]})");

    std::vector<LogRecord> lines;
    ScopedLogCapture capture([&](const LogRecord& line) { lines.push_back(line); });
    auto preparation = SharedRecoveryStartupMaintenance::prepareEditDrafts(store, Iso8601::now());

    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, "Launch draft quarantine failed: <private>");
    EXPECT_EQ(lines[1].message, "Launch draft pruning failed: <private>");
    for (const auto& line : lines) {
        EXPECT_EQ(line.category, "EditDraft");
        EXPECT_EQ(line.level, LogLevel::error);
    }
    EXPECT_TRUE(std::filesystem::exists(draftsFolder() / kept.draftID.string() / "draft.json"));
    EXPECT_TRUE(preparation.draftOwnedPaths.contains("/t/kept.mov"));
}

}
