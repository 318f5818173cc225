#include "app/capture/errors/RecordingRescueError.h"
#include "app/capture/session/handoff/RecordingRescueContext.h"
#include "app/capture/tests/support/ScreenRecorderFixture.h"
#include "platform/fs/PosixError.h"
#include "tests/support/FaultInjectingFileSystem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace kestrovane::screenRecorderRescueTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

// A file the rescue folder cannot be made below: the rescue root's parent is a plain file.
ScreenRecorder::Services withUncreatableRescueRoot(ScreenRecorderFixture& fixture)
{
    const auto support = fixture.supportFolder();
    const auto blocker = fixture.folder.write(support / "blocker", "not a folder");
    auto services = fixture.services();
    services.rescueStore = RecordingRescueStore({ .directoryURL = blocker / "Rescued",
                                                    .ledgerURL = support / "RecordingRecoveryOwnership.json",
                                                    .journalURL = support / "RecordingRescueNotices.json" },
        fixture.userDefaults, nullptr, FileSystem::real());
    return services;
}

// The files named by the rescue error that the call throws; none, and a failure, when it throws none.
RecordingURLs filesLeftInPlaceBy(const std::function<void()>& call)
{
    try {
        call();
    } catch (const RecordingRescueError& error) {
        EXPECT_NE(error.message().find(error.filesLeftInPlace().front().string()), std::string::npos);
        return error.filesLeftInPlace();
    }
    ADD_FAILURE() << "the call threw no rescue error";
    return {};
}

}

TEST(ScreenRecorderRescueTests, TheSameFileGivenTwiceIsMovedOnceAndLosesOneHold)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();
    const auto movie = fixture.putRecording("twice.mov");
    Holds::acquire(movie);
    Holds::acquire(movie);

    const auto notice = recorder->rescueRecordingFiles({ movie, movie.parent_path() / "." / "twice.mov" }, RecordingRescueContext::pauseFinalize);

    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->manifest.context, RecordingRescueContext::pauseFinalize);
    EXPECT_EQ(notice->manifest.rescuedFiles, (std::vector<std::string> { "twice.input.jsonl", "twice.mov" }));
    EXPECT_TRUE(std::filesystem::exists(notice->directoryURL / "twice.mov"));
    EXPECT_FALSE(std::filesystem::exists(movie));
    EXPECT_FALSE(std::filesystem::exists(sidecarURL(movie)));
    EXPECT_EQ(Holds::ownerCount(movie), 1);
    EXPECT_EQ(recorder->recordingOutputSession().latestRescueNotice, notice);
    Holds::release(movie);
}

TEST(ScreenRecorderRescueTests, ARescueThatFindsNoFileMakesTheLatestNoticeNone)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();
    const auto first = recorder->rescueRecordingFiles({ fixture.putRecording("first.mov") }, RecordingRescueContext::stopMergeFailed);
    ASSERT_TRUE(first.has_value());
    ASSERT_EQ(recorder->recordingOutputSession().latestRescueNotice, first);

    const auto gone = fixture.recordingsFolder() / "gone.mov";
    Holds::acquire(gone);
    EXPECT_EQ(recorder->rescueRecordingFiles({ gone }, RecordingRescueContext::stopMergeFailed), std::nullopt);
    EXPECT_EQ(recorder->recordingOutputSession().latestRescueNotice, std::nullopt);
    // A file that is gone needs no hold.
    EXPECT_EQ(Holds::ownerCount(gone), 0);
}

TEST(ScreenRecorderRescueTests, RescuingTheLastSegmentLeavesTheOthersJournaled)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();
    recorder->rescueLastSegment(RecordingRescueContext::reconnectFinalize);
    EXPECT_EQ(recorder->recordingOutputSession().latestRescueNotice, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(fixture.journalURL()));

    std::vector<std::filesystem::path> segments;
    for (const auto* name : { "one.mov", "two.mov", "three.mov" }) {
        segments.push_back(fixture.putRecording(name));
        recorder->prepareSegmentOwnershipForStart(segments.back());
    }
    recorder->rescueLastSegment(RecordingRescueContext::reconnectFinalize);

    const auto& notice = recorder->recordingOutputSession().latestRescueNotice;
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->manifest.context, "reconnect-finalize");
    EXPECT_EQ(notice->manifest.rescuedFiles, (std::vector<std::string> { "three.input.jsonl", "three.mov" }));
    const std::vector<std::filesystem::path> kept { segments[0], segments[1] };
    EXPECT_EQ(recorder->recordingOutputSession().segmentURLs, kept);
    EXPECT_EQ(ScreenRecorderFixture::journaledURLs(*recorder), kept);
    EXPECT_EQ(Holds::ownerCount(segments[2]), 0);
    EXPECT_EQ(Holds::ownerCount(segments[0]), 1);
    recorder->removeSegmentFiles();
}

TEST(ScreenRecorderRescueTests, AJournalUpdateNamingAFileTwiceIsRefusedAndChangesNothing)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();
    const auto movie = fixture.putRecording("segment.mov");
    recorder->prepareSegmentOwnershipForStart(movie);
    const auto before = readFile(fixture.journalURL());

    for (const auto& extra : { movie, movie.parent_path() / ".." / movie.parent_path().filename() / "segment.mov" }) {
        SCOPED_TRACE(extra.string());
        EXPECT_THROW(recorder->updateRecordingSessionJournal(extra), RecordingSessionJournal::JournalError);
        EXPECT_EQ(readFile(fixture.journalURL()), before);
    }
    // Another file is listed after the segments.
    const auto merged = fixture.recordingsFolder() / "merged.mov";
    recorder->updateRecordingSessionJournal(merged);
    EXPECT_EQ(ScreenRecorderFixture::journaledURLs(*recorder), (RecordingURLs { movie, merged }));
    recorder->removeSegmentFiles();
}

TEST(ScreenRecorderRescueTests, AcknowledgingTheHandoffEndsItOnlyForTheAwaitedFile)
{
    struct Case {
        const char* name;
        std::function<void(ScreenRecorder&, const std::filesystem::path&)> acknowledge;
    };
    const std::vector<Case> cases {
        { "recorder", [](ScreenRecorder& recorder, const std::filesystem::path& url) { recorder.acknowledgeCompletedRecordingHandoff(url); } },
        { "quit path", [](ScreenRecorder& recorder, const std::filesystem::path& url) { recorder.terminableRecorder().acknowledgeCompletedRecordingHandoff(url); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ScreenRecorderFixture fixture;
        auto recorder = fixture.makeRecorder();
        const auto movie = fixture.putRecording("finished.mov");
        const auto other = fixture.putRecording("other.mov");
        Holds::acquire(movie);
        recorder->lastKeystrokeRecording.set(KeystrokeRecording {});
        recorder->beginCompletedRecordingHandoff(movie.parent_path() / "." / "finished.mov");
        EXPECT_EQ(recorder->completedRecordingAwaitingOwnershipURL(), movie);
        EXPECT_EQ(ScreenRecorderFixture::journaledURLs(*recorder), RecordingURLs { movie });

        testCase.acknowledge(*recorder, other);
        EXPECT_TRUE(recorder->hasCompletedRecordingAwaitingOwnership());
        EXPECT_EQ(ScreenRecorderFixture::journaledURLs(*recorder), RecordingURLs { movie });
        EXPECT_TRUE(std::filesystem::exists(sidecarURL(movie)));

        testCase.acknowledge(*recorder, fixture.recordingsFolder() / "." / "finished.mov");
        EXPECT_FALSE(recorder->hasCompletedRecordingAwaitingOwnership());
        EXPECT_EQ(recorder->lastKeystrokeRecording.get(), std::nullopt);
        EXPECT_EQ(recorder->sessionJournal().load(), std::nullopt);
        EXPECT_TRUE(std::filesystem::exists(movie));
        EXPECT_FALSE(std::filesystem::exists(sidecarURL(movie)));
        EXPECT_TRUE(std::filesystem::exists(sidecarURL(other)));
        EXPECT_EQ(Holds::ownerCount(movie), 0);

        // Nothing awaits any more: a second acknowledgement changes nothing.
        Holds::acquire(movie);
        testCase.acknowledge(*recorder, movie);
        EXPECT_EQ(Holds::ownerCount(movie), 1);
        Holds::release(movie);
    }
}

TEST(ScreenRecorderRescueTests, DiscardingTheHandoffDeletesTheRecordingUnlessTheDeleteFails)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&, FaultInjectingFileSystem&)> before;
        bool throws;
    };
    const std::vector<Case> cases {
        { "present", [](const auto&, auto&) { }, false },
        { "already gone", [](const auto& movie, auto&) { std::filesystem::remove(movie); }, false },
        { "delete refused", [](const auto&, auto& fileSystem) { fileSystem.fail(FileCall::unlink, EACCES, 1, "finished.mov"); }, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ScreenRecorderFixture fixture;
        FaultInjectingFileSystem fileSystem;
        auto services = fixture.services();
        services.fileSystem = &fileSystem;
        auto recorder = ScreenRecorder::make(std::move(services));
        const auto movie = fixture.putRecording("finished.mov");
        recorder->prepareSegmentOwnershipForStart(movie);
        recorder->beginCompletedRecordingHandoff(movie);
        testCase.before(movie, fileSystem);

        if (testCase.throws) {
            try {
                recorder->discardCompletedRecordingHandoff(movie);
                ADD_FAILURE() << "the discard did not throw";
            } catch (const PosixError& error) {
                EXPECT_EQ(error.errorNumber(), EACCES);
            }
            EXPECT_EQ(recorder->completedRecordingAwaitingOwnershipURL(), movie);
            EXPECT_TRUE(std::filesystem::exists(movie));
            EXPECT_TRUE(std::filesystem::exists(sidecarURL(movie)));
            EXPECT_EQ(ScreenRecorderFixture::journaledURLs(*recorder), RecordingURLs { movie });
            EXPECT_EQ(recorder->recordingOutputSession().segmentURLs, std::vector { movie });
            EXPECT_EQ(Holds::ownerCount(movie), 1);
            Holds::release(movie);
            continue;
        }
        recorder->discardCompletedRecordingHandoff(movie.parent_path() / "." / "finished.mov");
        EXPECT_FALSE(recorder->hasCompletedRecordingAwaitingOwnership());
        EXPECT_FALSE(std::filesystem::exists(movie));
        EXPECT_FALSE(std::filesystem::exists(sidecarURL(movie)));
        EXPECT_EQ(recorder->sessionJournal().load(), std::nullopt);
        EXPECT_TRUE(recorder->recordingOutputSession().segmentURLs.empty());
        EXPECT_EQ(Holds::ownerCount(movie), 0);
    }
}

TEST(ScreenRecorderRescueTests, HandoffCallsForAnotherFileOrWithNoneOutstandingDeleteNothing)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();
    const auto movie = fixture.putRecording("finished.mov");
    const auto stranger = fixture.putRecording("stranger.mov");

    recorder->discardCompletedRecordingHandoff(stranger);
    EXPECT_EQ(recorder->rescueCompletedRecordingHandoff(RecordingRescueContext::completionFailed), std::nullopt);
    recorder->beginCompletedRecordingHandoff(movie);
    recorder->discardCompletedRecordingHandoff(stranger);

    EXPECT_TRUE(std::filesystem::exists(stranger));
    EXPECT_TRUE(std::filesystem::exists(sidecarURL(stranger)));
    EXPECT_EQ(recorder->completedRecordingAwaitingOwnershipURL(), movie);
    EXPECT_EQ(recorder->recordingOutputSession().latestRescueNotice, std::nullopt);
}

TEST(ScreenRecorderRescueTests, RescuingTheHandoffWhoseJournalCannotBeClearedStillEndsIt)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();
    const auto movie = fixture.putRecording("finished.mov");
    Holds::acquire(movie);
    recorder->lastKeystrokeRecording.set(KeystrokeRecording {});
    recorder->beginCompletedRecordingHandoff(movie);
    fixture.corruptJournal();

    EXPECT_THROW(recorder->rescueCompletedRecordingHandoff(RecordingRescueContext::projectHandoffFailed), RecordingSessionJournal::JournalError);

    EXPECT_FALSE(recorder->hasCompletedRecordingAwaitingOwnership());
    EXPECT_EQ(recorder->lastKeystrokeRecording.get(), std::nullopt);
    const auto& notice = recorder->recordingOutputSession().latestRescueNotice;
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->manifest.context, "screenRecording-projectHandoffFailed");
    EXPECT_EQ(notice->manifest.rescuedFiles, (std::vector<std::string> { "finished.input.jsonl", "finished.mov" }));
    EXPECT_FALSE(std::filesystem::exists(movie));
    EXPECT_EQ(Holds::ownerCount(movie), 0);
}

TEST(ScreenRecorderRescueTests, RescuingTheHandoffMovesItAndClearsTheJournal)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();
    const auto movie = fixture.putRecording("finished.mov");
    recorder->prepareSegmentOwnershipForStart(movie);
    recorder->beginCompletedRecordingHandoff(movie);

    const auto notice = recorder->rescueCompletedRecordingHandoff(RecordingRescueContext::overlayProjectHandoffFailed);

    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->manifest.context, "recordingOverlay-projectHandoffFailed");
    EXPECT_EQ(recorder->recordingOutputSession().latestRescueNotice, notice);
    EXPECT_FALSE(recorder->hasCompletedRecordingAwaitingOwnership());
    EXPECT_TRUE(recorder->recordingOutputSession().segmentURLs.empty());
    EXPECT_EQ(recorder->sessionJournal().load(), std::nullopt);
    EXPECT_EQ(Holds::ownerCount(movie), 0);
}

TEST(ScreenRecorderRescueTests, AcknowledgingANoticeClearsTheLatestOnlyWhenItIsThatNotice)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();
    const auto older = recorder->rescueRecordingFiles({ fixture.putRecording("older.mov") }, RecordingRescueContext::stopValidationFailed);
    const auto latest = recorder->rescueRecordingFiles({ fixture.putRecording("latest.mov") }, RecordingRescueContext::stopDamagedSegment);
    ASSERT_TRUE(older && latest);
    ASSERT_NE(older->directoryURL, latest->directoryURL);

    recorder->acknowledgePendingRecordingRescueNotice(*older);
    EXPECT_EQ(recorder->recordingOutputSession().latestRescueNotice, latest);
    EXPECT_EQ(recorder->rescueStore().peekPendingNotice(), latest);

    recorder->acknowledgePendingRecordingRescueNotice(*latest);
    EXPECT_EQ(recorder->recordingOutputSession().latestRescueNotice, std::nullopt);
    EXPECT_EQ(recorder->rescueStore().peekPendingNotice(), std::nullopt);
}

TEST(ScreenRecorderRescueTests, FilesTheRescueStorageCannotTakeStayHeldListedAndJournaled)
{
    ScreenRecorderFixture fixture;
    auto recorder = ScreenRecorder::make(withUncreatableRescueRoot(fixture));
    const auto first = fixture.putRecording("first.mov");
    const auto last = fixture.putRecording("last.mov");
    recorder->prepareSegmentOwnershipForStart(first);
    recorder->prepareSegmentOwnershipForStart(last);
    const std::vector<std::filesystem::path> segments { first, last };

    EXPECT_EQ(filesLeftInPlaceBy([&] { recorder->rescueLastSegment(RecordingRescueContext::reconnectFinalize); }), std::vector { last });
    EXPECT_TRUE(std::filesystem::exists(last));
    EXPECT_EQ(recorder->recordingOutputSession().segmentURLs, segments);
    EXPECT_EQ(ScreenRecorderFixture::journaledURLs(*recorder), segments);
    EXPECT_EQ(Holds::ownerCount(last), 1);

    // Of several files, the ones still in place are named and keep their holds; a gone one lets go.
    const auto gone = fixture.recordingsFolder() / "gone.mov";
    Holds::acquire(gone);
    EXPECT_EQ(filesLeftInPlaceBy([&] { recorder->rescueRecordingFiles({ gone, first }, RecordingRescueContext::stopMergeFailed); }), std::vector { first });
    EXPECT_EQ(Holds::ownerCount(gone), 0);
    EXPECT_EQ(Holds::ownerCount(first), 1);

    // A delivered recording that cannot be rescued still awaits its owner.
    recorder->removeSegmentFiles();
    const auto finished = fixture.putRecording("finished.mov");
    Holds::acquire(finished);
    recorder->beginCompletedRecordingHandoff(finished);
    EXPECT_EQ(filesLeftInPlaceBy([&] { recorder->rescueCompletedRecordingHandoff(RecordingRescueContext::completionFailed); }), std::vector { finished });
    EXPECT_EQ(recorder->completedRecordingAwaitingOwnershipURL(), finished);
    EXPECT_EQ(ScreenRecorderFixture::journaledURLs(*recorder), RecordingURLs { finished });
    EXPECT_EQ(Holds::ownerCount(finished), 1);
    Holds::release(finished);
}

}
