#include "app/capture/tests/support/ScreenRecorderFixture.h"
#include "app/capture/writer/tests/ScriptedSegment.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

namespace kestrovane::screenRecorderSegmentFilesTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

// The fixture's stores, but a temporary-recording store on the given folder and lease.
ScreenRecorder::Services withRecordingsStore(ScreenRecorderFixture& fixture, const std::filesystem::path& folder, SharedRecoveryProcessLease* lease)
{
    auto services = fixture.services();
    services.temporaryRecordingStore = TemporaryRecordingStore(folder, TemporaryRecordingStore::defaultRetentionDays,
        TemporaryRecordingStore::defaultMaxTotalBytes, services.rescueStore, services.sessionJournal, nullptr, lease);
    return services;
}

void goLive(ScreenRecorder& recorder)
{
    ASSERT_TRUE(recorder.transitionLifecycle(ScreenRecordingLifecycle::Event::beginPreparing()));
    ASSERT_TRUE(recorder.transitionLifecycle(ScreenRecordingLifecycle::Event::publishLive()));
}

}

TEST(ScreenRecorderSegmentFilesTests, EveryNewRecordingFileHasAFreshNameInTheRecordingsFolder)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();
    const std::regex segmentName("Recording_1970-01-01T00-00-00Z_[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.mov");
    const std::regex mergedName("Recording_Merged_1970-01-01T00-00-00Z_[0-9A-F-]{36}\\.mov");

    const auto first = recorder->makeOutputURL(ScreenRecorder::segmentFilePrefix);
    const auto second = recorder->makeOutputURL(ScreenRecorder::segmentFilePrefix);
    const auto merged = recorder->makeOutputURL(ScreenRecorder::mergedFilePrefix);

    EXPECT_NE(first, second);
    for (const auto& url : { first, second }) {
        EXPECT_TRUE(std::regex_match(url.filename().string(), segmentName)) << url;
        EXPECT_EQ(url.parent_path(), fixture.recordingsFolder());
        EXPECT_FALSE(std::filesystem::exists(url));
    }
    EXPECT_TRUE(std::regex_match(merged.filename().string(), mergedName)) << merged;
    EXPECT_TRUE(std::filesystem::is_directory(fixture.recordingsFolder()));
}

TEST(ScreenRecorderSegmentFilesTests, ANameThatCannotBeMadeIsNoWritableSaveLocation)
{
    struct Case {
        const char* name;
        bool leaseReady;
        bool folderBlocked;
    };
    for (const auto& testCase : { Case { "lease not ready", false, false }, Case { "folder not creatable", true, true } }) {
        SCOPED_TRACE(testCase.name);
        ScreenRecorderFixture fixture;
        SharedRecoveryProcessLease idle(fixture.supportFolder(), SharedRecoveryProcessLease::sharedLockFilename);
        auto folder = fixture.recordingsFolder();
        if (testCase.folderBlocked)
            folder = fixture.folder.write("cache/blocker", "a file") / "TemporaryRecordings";
        auto recorder = ScreenRecorder::make(withRecordingsStore(fixture, folder, testCase.leaseReady ? nullptr : &idle));

        try {
            recorder->makeOutputURL(ScreenRecorder::segmentFilePrefix);
            ADD_FAILURE() << "a name was made";
        } catch (const RecordingError& error) {
            EXPECT_EQ(error.kind(), RecordingError::Kind::recordingFailed);
            EXPECT_EQ(error.errorDescription(), "No writable save location found");
        }
        EXPECT_FALSE(std::filesystem::exists(folder));
    }
}

TEST(ScreenRecorderSegmentFilesTests, CleaningUpDiscardsTheRecordingAndEndsTheSuppressionOnlyWhenNotRecording)
{
    for (const bool recording : { false, true }) {
        SCOPED_TRACE(recording ? "recording" : "not recording");
        ScreenRecorderFixture fixture;
        auto recorder = fixture.makeRecorder();
        auto& session = recorder->recordingOutputSession();
        ScriptedSegment segment;
        const RecordingURLs segments { fixture.putRecording("one.mov"), fixture.putRecording("two.mov") };
        for (const auto& url : segments)
            recorder->prepareSegmentOwnershipForStart(url);
        session.sampleBufferWriter = segment.writer;
        session.didRecordPartialFailure = true;
        session.segmentLossNotice = "A segment was lost.";
        session.salvagedSegmentRescueNotice = RecordingRescueNotice { fixture.supportFolder() / "Rescued" / "x", {} };
        recorder->beginRecordingCaptureSuppression();
        recorder->beginRecordingCaptureSuppression();
        ASSERT_EQ(fixture.suppression->activeTokens().size(), 1u);
        if (recording)
            goLive(*recorder);

        recorder->cleanupRecordingFiles();

        EXPECT_TRUE(segment.media->cancelled);
        EXPECT_EQ(session.sampleBufferWriter, nullptr);
        EXPECT_TRUE(session.segmentURLs.empty());
        EXPECT_EQ(recorder->sessionJournal().load(), std::nullopt);
        for (const auto& url : segments) {
            EXPECT_FALSE(std::filesystem::exists(url));
            EXPECT_FALSE(std::filesystem::exists(sidecarURL(url)));
            EXPECT_EQ(Holds::ownerCount(url), 0);
        }
        EXPECT_FALSE(session.didRecordPartialFailure);
        EXPECT_EQ(session.segmentLossNotice, std::nullopt);
        EXPECT_EQ(session.salvagedSegmentRescueNotice, std::nullopt);
        EXPECT_EQ(recorder->holdsRecordingCaptureSuppression(), recording);
        EXPECT_EQ(fixture.suppression->activeTokens().size(), recording ? 1u : 0u);

        // Ending is idempotent.
        recorder->endRecordingCaptureSuppression();
        recorder->endRecordingCaptureSuppression();
        EXPECT_FALSE(recorder->holdsRecordingCaptureSuppression());
        EXPECT_TRUE(fixture.suppression->activeTokens().empty());
    }
}

TEST(ScreenRecorderSegmentFilesTests, RemovingTheSegmentsDropsOneHoldEach)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();
    const auto movie = fixture.putRecording("held.mov");
    Holds::acquire(movie);
    recorder->prepareSegmentOwnershipForStart(movie);
    ASSERT_EQ(Holds::ownerCount(movie), 2);

    recorder->removeSegmentFiles();

    EXPECT_EQ(Holds::ownerCount(movie), 1);
    EXPECT_FALSE(std::filesystem::exists(movie));
    EXPECT_FALSE(std::filesystem::exists(sidecarURL(movie)));
    EXPECT_TRUE(recorder->recordingOutputSession().segmentURLs.empty());
    EXPECT_EQ(recorder->sessionJournal().load(), std::nullopt);
    Holds::release(movie);
}

TEST(ScreenRecorderSegmentFilesTests, RemovingTheSegmentsWithoutTheLeaseTouchesNoFile)
{
    ScreenRecorderFixture fixture;
    SharedRecoveryProcessLease idle(fixture.supportFolder(), SharedRecoveryProcessLease::sharedLockFilename);
    auto recorder = ScreenRecorder::make(withRecordingsStore(fixture, fixture.recordingsFolder(), &idle));
    const auto movie = fixture.putRecording("kept.mov");
    recorder->prepareSegmentOwnershipForStart(movie);

    EXPECT_THROW(recorder->removeSegmentFiles(), SharedRecoveryProcessLease::LeaseError);

    EXPECT_TRUE(std::filesystem::exists(movie));
    EXPECT_TRUE(std::filesystem::exists(sidecarURL(movie)));
    EXPECT_EQ(recorder->recordingOutputSession().segmentURLs, RecordingURLs { movie });
    EXPECT_EQ(Holds::ownerCount(movie), 1);
    EXPECT_EQ(ScreenRecorderFixture::journaledURLs(*recorder), RecordingURLs { movie });
    Holds::release(movie);
}

TEST(ScreenRecorderSegmentFilesTests, TheScheduledCleanUpKeepsTheFilesOfOpenEditorsAndTheCompletedRecording)
{
    ScreenRecorderFixture fixture;
    const auto old = fixture.putRecording("old.mov");
    const auto editor = fixture.putRecording("editor.mov");
    const auto completed = fixture.putRecording("completed.mov");
    const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 60);
    for (const auto& url : { old, editor, completed }) {
        std::filesystem::last_write_time(url, longAgo);
        std::filesystem::last_write_time(sidecarURL(url), longAgo);
    }
    bool askedOnMainThread = false;
    auto services = fixture.services();
    services.openEditorTemporaryRecordingURLs = [&] {
        askedOnMainThread = fixture.mainExecutor.isCurrent();
        return RecordingURLs { editor };
    };
    auto recorder = ScreenRecorder::make(std::move(services));

    recorder->scheduleTemporaryRecordingCleanup(completed);
    // The pool has one thread: this job runs after the clean-up.
    bool cleanedUp = false;
    fixture.pool.submit([&] { fixture.mainExecutor.post([&] { cleanedUp = true; }); });
    ASSERT_TRUE(fixture.mainExecutor.runUntil([&] { return cleanedUp; }, 60));

    EXPECT_TRUE(askedOnMainThread);
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_TRUE(std::filesystem::exists(editor));
    EXPECT_TRUE(std::filesystem::exists(completed));
}

}
