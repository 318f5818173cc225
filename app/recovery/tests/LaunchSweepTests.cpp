#include "app/recovery/CrashedRecordingSweeper.h"
#include "app/recovery/SharedRecoveryStartupEditDrafts.h"
#include "app/recovery/tests/LaunchRecoveryFixture.h"
#include "app/storage/durable/DurableOutputFile.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace launchSweepTests {

using namespace kestrovane;
using PathVector = std::vector<std::filesystem::path>;
using std::chrono::hours;

namespace {

const hours fortyDays(24 * 40);

struct LaunchSweepFixture : test::LaunchRecoveryFixture {
    std::vector<LogRecord> lines;
    ScopedLogCapture capture { [this](const LogRecord& record) {
        if (record.level == LogLevel::error && (record.category == "EditDraft" || record.category == "CrashedRecordingSweeper"))
            lines.push_back(record);
    } };

    // The error lines of the draft preparation and of the launch sweep but for the sweep's own summary.
    std::vector<std::string> errorMessages() const
    {
        std::vector<std::string> messages;
        for (const auto& line : lines) {
            if (!line.message.starts_with("Crash-orphaned recording sweep:"))
                messages.push_back(line.category + ": " + line.message);
        }
        return messages;
    }

    std::optional<CrashedRecordingSweeper::SweepOutcome> launchSweep(const std::vector<std::string>& releasedDraftPaths = {})
    {
        return launchSweep({}, releasedDraftPaths);
    }

    std::optional<CrashedRecordingSweeper::SweepOutcome> launchSweep(const std::set<std::string>& draftOwnedPaths,
        const std::vector<std::string>& releasedDraftPaths)
    {
        return CrashedRecordingSweeper::performLaunchSweepAndCleanup(recordings.playableFileCheck, temporaryStore().sessionJournal(),
            temporaryStore().rescueStore(), temporaryStore(), draftOwnedPaths, releasedDraftPaths);
    }

    // Another launch's session naming the files.
    void orphanedSession(const PathVector& segments) const
    {
        RecordingSessionJournal::Payload payload { Uuid::random(), 757'382'400, 757'382'460, {}, "1.0", "100" };
        for (const auto& segment : segments)
            payload.segmentPaths.push_back(segment.string());
        ASSERT_TRUE(temporaryStore().sessionJournal().overwriteIfMatching(payload));
    }

    // Where a rescued file of that name went; none when no rescue folder holds it.
    std::optional<std::filesystem::path> rescued(const std::string& name) const
    {
        const auto root = storageRoot() / RecordingRescueStore::rescueFolderName;
        if (!std::filesystem::exists(root))
            return std::nullopt;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (entry.path().filename() == name)
                return entry.path();
        }
        return std::nullopt;
    }
};

}

TEST(LaunchSweep, WithNothingToRescueTheSweepAnswersNothingAndTheCleanUpSparesNothing)
{
    LaunchSweepFixture fixture;
    const auto expired = fixture.recording(fixture.temporaryFolder() / "Expired.mov", fortyDays);
    const auto fresh = fixture.recording(fixture.temporaryFolder() / "Fresh.mov");

    EXPECT_EQ(fixture.launchSweep(), std::nullopt);

    EXPECT_FALSE(std::filesystem::exists(expired));
    EXPECT_TRUE(std::filesystem::exists(fresh));
    EXPECT_TRUE(fixture.errorMessages().empty());
}

TEST(LaunchSweep, UnreadableRecordingJournalsStopTheLaunchBeforeAnyFileMovesOrDraftIsPruned)
{
    struct Case {
        const char* name;
        bool corruptSession;
        bool corruptLedger;
    };
    const Case cases[] = { { "the session journal", true, false }, { "the ownership ledger", false, true }, { "both", true, true } };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LaunchSweepFixture fixture;
        const auto expired = fixture.recording(fixture.temporaryFolder() / "Expired.mov", fortyDays);
        const auto named = fixture.recording(fixture.temporaryFolder() / "Named.mov");
        const auto oldDraft = fixture.draft({ named.string() }, fortyDays);
        const auto corruptDraft = fixture.storageRoot() / "Drafts" / Uuid::random().string() / "draft.json";
        std::filesystem::create_directories(corruptDraft.parent_path());
        test::writeFile(corruptDraft, "not json");
        const auto pendingPath = (fixture.folder / ".kestrovane-durable-kept.tmp.mov").string();
        test::writeFile(pendingPath, "frames");
        DurableOutputFile::registerPendingTemporaryPaths({ pendingPath }, *fixture.recoveryDefaults);
        PathVector unreadable;
        for (const auto& [corrupt, file] : { std::pair { testCase.corruptSession, fixture.sessionFile() },
                 std::pair { testCase.corruptLedger, fixture.ledgerFile() } }) {
            if (!corrupt)
                continue;
            std::filesystem::create_directories(file.parent_path());
            test::writeFile(file, "{not json");
            unreadable.push_back(file);
        }
        std::sort(unreadable.begin(), unreadable.end());

        try {
            fixture.run();
            ADD_FAILURE() << "unreadable recording journals must stop the launch";
        } catch (const SharedRecoveryStartupError& error) {
            EXPECT_EQ(error, SharedRecoveryStartupError::unreadableRecordingJournals(unreadable));
            EXPECT_EQ(error.kind(), SharedRecoveryStartupError::Kind::unreadableRecordingJournals);
        }

        EXPECT_TRUE(std::filesystem::exists(expired));
        EXPECT_TRUE(std::filesystem::exists(named));
        EXPECT_TRUE(fixture.draftExists(oldDraft));
        EXPECT_FALSE(std::filesystem::exists(corruptDraft));
        for (const auto& file : unreadable)
            EXPECT_EQ(test::readFile(file), "{not json");
        EXPECT_FALSE(std::filesystem::exists(fixture.journalFile()));
        EXPECT_EQ(DurableOutputFile::pendingTemporaryPaths(*fixture.recoveryDefaults), std::vector<std::string> { pendingPath });
        EXPECT_EQ(fixture.errorMessages(),
            std::vector<std::string> { "EditDraft: Launch draft pruning skipped: the recording recovery journals cannot be read" });
    }
}

TEST(LaunchSweep, RecordingsThatPrunedDraftsReleaseInsideTheTemporaryFolderAreRescued)
{
    LaunchSweepFixture fixture;
    const auto released = fixture.recording(fixture.temporaryFolder() / "Released.mov");
    const auto outside = fixture.recording(fixture.folder / "elsewhere" / "Outside.mov");
    const auto shared = fixture.recording(fixture.temporaryFolder() / "Shared.mov");
    const auto releasing = fixture.draft({ released.string() }, fortyDays);
    const auto outsideDraft = fixture.draft({ outside.string() }, fortyDays);
    const auto sharingOld = fixture.draft({ shared.string() }, fortyDays);
    const auto sharingCurrent = fixture.draft({ shared.string() }, hours(1));

    const auto preparation = SharedRecoveryStartupMaintenance::prepareEditDrafts(*fixture.drafts, fixture.temporaryStore(), Iso8601::now());

    auto releasedPaths = preparation.releasedDraftPaths;
    std::sort(releasedPaths.begin(), releasedPaths.end());
    EXPECT_EQ(releasedPaths, (std::vector<std::string> { released.string(), shared.string() }));
    EXPECT_TRUE(preparation.draftOwnedPaths.contains(shared.string()));
    EXPECT_FALSE(fixture.draftExists(releasing) || fixture.draftExists(outsideDraft) || fixture.draftExists(sharingOld));
    EXPECT_TRUE(fixture.draftExists(sharingCurrent));

    const auto outcome = fixture.launchSweep({ preparation.draftOwnedPaths.begin(), preparation.draftOwnedPaths.end() },
        preparation.releasedDraftPaths);

    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->rescuedFileCount, 1);
    EXPECT_FALSE(std::filesystem::exists(released));
    EXPECT_TRUE(fixture.rescued("Released.mov"));
    EXPECT_EQ(test::readFile(outside), "movie");
    EXPECT_EQ(test::readFile(shared), "movie");
    EXPECT_FALSE(fixture.rescued("Outside.mov") || fixture.rescued("Shared.mov"));
}

TEST(LaunchSweep, AFailingCleanUpIsLoggedAndTheLaunchGoesOn)
{
    LaunchSweepFixture fixture;
    const auto segment = fixture.recording(fixture.folder / "segments" / "Recording_1.mov");
    fixture.orphanedSession({ segment });
    // While the sweep checks the segment, the temporary recordings folder is swapped for a file, which
    // the clean-up cannot look through.
    const auto expired = fixture.recording(fixture.temporaryFolder() / "Expired.mov", fortyDays);
    const auto temporaryFolder = fixture.temporaryFolder();
    const auto moved = fixture.folder / "moved-recordings";
    fixture.recordings.playableFileCheck = [&](const Url&) {
        std::filesystem::rename(temporaryFolder, moved);
        test::writeFile(temporaryFolder, "not a folder");
    };
    const auto outcome = fixture.run();

    EXPECT_TRUE(fixture.rescued("Recording_1.mov"));
    EXPECT_TRUE(outcome.preservedPaths.empty());
    EXPECT_TRUE(std::filesystem::exists(moved / expired.filename()));
    EXPECT_EQ(fixture.errorMessages(),
        std::vector<std::string> {
            "CrashedRecordingSweeper: Temporary recording cleanup failed after launch recovery: posix.20: open failed for \"TemporaryRecordings\": Not a directory." });
    EXPECT_EQ(fixture.lease.state().phase, SharedRecoveryProcessLease::Phase::ready);
}

}
