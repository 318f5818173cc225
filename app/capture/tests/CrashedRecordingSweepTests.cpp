#include "app/capture/input/RecordingInputSidecarRebuild.h"
#include "app/capture/merge/RecordingMergeService.h"
#include "app/recovery/CrashedRecordingSweeper.h"
#include "app/recovery/recordings/RecordingRescueStore.h"
#include "app/recovery/recordings/RecordingSessionJournal.h"
#include "app/recovery/tests/LaunchRecoveryFixture.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/media/readers/OutputVideoProbe.h"
#include "platform/media/tests/FfprobeReport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EnvironmentPath.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/TmpfsVolumeRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace kestrovane::crashedRecordingSweepTests {
namespace {

using Sweeper = CrashedRecordingSweeper;

// How the interrupted recorder is stopped: killed once its second segment holds a completed fragment
// and more than the seconds given, or once a full volume has stopped its writer.
struct RecorderStop {
    // The recorder's last argument, none for its own default of 5 s.
    std::optional<std::string> argument;
    // What it says when it is there.
    std::string line = "ready";
};

// Starts the interrupted recorder on the folder, with the fixture's folders in place of the user's own
// so that it finds the same support folder and takes the same lease (the cache folder where the test
// puts it); waits until it says that it got as far as the stop asks, and kills it there. Answers
// whether it died of that kill after saying so.
bool recordAndKill(const std::filesystem::path& fixtureFolder, const std::filesystem::path& recordings, const RecorderStop& stop = {},
    const std::optional<std::filesystem::path>& cacheHome = std::nullopt)
{
    const std::vector<std::string> environment { "HOME=" + (fixtureFolder / "home").string(), "XDG_DATA_HOME=" + (fixtureFolder / "data").string(),
        "XDG_CONFIG_HOME=" + (fixtureFolder / "config").string(), "XDG_CACHE_HOME=" + cacheHome.value_or(fixtureFolder / "cache").string(),
        "TMPDIR=" + (fixtureFolder / "tmp").string() };
    std::vector<std::string> arguments { test::environmentPath("KV_INTERRUPTED_RECORDER").string(), recordings.string(), "3" };
    if (stop.argument)
        arguments.push_back(*stop.argument);
    // A guard against a recorder that hangs, not a measure of anything: ten minutes.
    const auto recorder = test::spawnReportingOnDescriptorThree(arguments, environment, 600'000);
    if (recorder.pid < 0)
        return false;
    ::kill(recorder.pid, SIGKILL);
    const auto end = test::waitForChild(recorder.pid);
    return recorder.firstLine == stop.line && end.killed && end.signal == SIGKILL;
}

struct CrashFixture : test::RecoveryStorageFixture {
    std::filesystem::path recordings = folder / "recordings";
    ManualClock clock;
    MainExecutor executor { clock };
    WorkerPool pool { 2 };
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder / "defaults.json");

    CrashFixture() { std::filesystem::create_directories(recordings); }
};

TEST(CrashedRecordingSweep, TheSegmentsOfARecorderKilledMidRecordingAreRescuedAtTheNextLaunch)
{
    CrashFixture fixture;
    ASSERT_TRUE(recordAndKill(fixture.folder.path(), fixture.recordings));
    const auto first = fixture.recordings / "Recording_1.mov";
    const auto second = fixture.recordings / "Recording_2.mov";
    ASSERT_TRUE(std::filesystem::exists(first) && std::filesystem::exists(second));

    // The next launch: this process takes the lease the recorder held and finds its session orphaned.
    SharedRecoveryProcessLease lease { fixture.storageRoot(), SharedRecoveryProcessLease::sharedLockFilename };
    lease.start([] {}).wait();
    ASSERT_EQ(lease.state().phase, SharedRecoveryProcessLease::Phase::ready);
    RecordingSessionJournal journal(std::nullopt, &lease);
    const auto orphaned = journal.loadOrphanedOutcome();
    const auto* valid = std::get_if<RecordingSessionJournal::Valid>(&orphaned);
    ASSERT_TRUE(valid);
    EXPECT_NE(valid->payload.launchToken, RecordingSessionJournal::currentLaunchToken());
    EXPECT_EQ(valid->payload.segmentPaths, (std::vector<std::string> { first.string(), second.string() }));

    RecordingRescueStore store({}, fixture.defaults, &lease, FileSystem::real());
    const auto& ledger = store.ownershipLedger();
    std::vector<std::filesystem::path> ledgerURLs = ledger.pendingRetrySourceURLs();
    for (const auto& url : ledger.pendingUnsavedEditorSourceURLs())
        ledgerURLs.push_back(url);
    RecordingMergeService mergeService(fixture.executor, fixture.pool, &lease);
    const Sweeper sweeper(journal, store, [&](const Url& url) { mergeService.validatePlayableVideoFile(url); }, &fixture.pool);
    const auto now = Iso8601::now();
    const auto outcome = sweeper.sweepOrphanedRecordings(valid->payload, Sweeper::launchRetrySourcePaths(ledgerURLs, {}, {}), {}, now).get();

    ASSERT_TRUE(outcome);
    ASSERT_TRUE(outcome->rescueDirectoryURL);
    const auto folder = *outcome->rescueDirectoryURL;
    EXPECT_EQ(*outcome, (Sweeper::SweepOutcome { .rescuedFileCount = 2, .rescueDirectoryURL = folder }));
    const std::vector<std::string> rescued { "Recording_1.input.jsonl", "Recording_1.mov", "Recording_2.input.jsonl", "Recording_2.mov" };
    auto entries = rescued;
    entries.push_back("manifest.json");
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, entries);
    EXPECT_FALSE(std::filesystem::exists(first) || std::filesystem::exists(second));

    // The interrupted segment still plays, up to its last completed fragment (fragments are 5 s long).
    const auto rescuedSecond = folder / "Recording_2.mov";
    EXPECT_NO_THROW(mergeService.validatePlayableVideoFile(Url::fileUrl(rescuedSecond.string())));
    const auto format = probeFirstVideoTrackFormat(rescuedSecond);
    ASSERT_TRUE(format && format->durationSeconds);
    EXPECT_GE(*format->durationSeconds, 5 - 1 / 30.0);
    EXPECT_NO_THROW(mergeService.validatePlayableVideoFile(Url::fileUrl((folder / "Recording_1.mov").string())));

    // Nothing is left to sweep or to protect.
    EXPECT_EQ(journal.loadOutcome(), RecordingSessionJournal::LoadOutcome(RecordingSessionJournal::Absent {}));
    EXPECT_TRUE(ledger.pendingRetrySourceURLs().empty());
    EXPECT_TRUE(ledger.pendingUnsavedEditorSourceURLs().empty());

    // The folder is offered once.
    const auto notice = store.peekPendingNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->directoryURL, folder);
    EXPECT_EQ(notice->manifest.rescuedFiles, rescued);
    EXPECT_EQ(notice->manifest.context, "launch-crash-orphan");
    store.acknowledgePendingNotice(*notice, now);
    EXPECT_EQ(store.peekPendingNotice(), std::nullopt);

    // The pointer of the interrupted segment comes back from its sidecar.
    const auto rebuilt = RecordingInputSidecar::rebuildSynchronously(rescuedSecond, *format->durationSeconds);
    ASSERT_TRUE(rebuilt);
    EXPECT_FALSE(rebuilt->cursorRecording.samples().empty());
}

TEST(CrashedRecordingSweep, TheLaunchRecoveryRescuesAKilledRecordersSegmentsAndCleansTheTemporaryFolder)
{
    CrashFixture fixture;
    ASSERT_TRUE(recordAndKill(fixture.folder.path(), fixture.recordings));
    const std::vector<std::filesystem::path> segments { fixture.recordings / "Recording_1.mov", fixture.recordings / "Recording_2.mov" };

    // The next launch runs its recovery as the lease's start-up, with the merge service's movie check.
    SharedRecoveryProcessLease lease { fixture.storageRoot(), SharedRecoveryProcessLease::sharedLockFilename };
    DurableTemporaryJournal durableJournal(fixture.storageRoot() / "DurableOutput" / "temporary-items-v1.json",
        DurableTemporaryJournal::StoragePurpose::projectRecovery, &lease);
    test::TemporaryPreferences preferences;
    const auto drafts = std::make_shared<const EditDraftStore>(fixture.storageRoot() / "Drafts", EditDraftLimits::production(), &lease,
        preferences.defaults);
    RecordingMergeService mergeService(fixture.executor, fixture.pool, &lease);
    auto recordings = test::recordingRecoveryOn(lease, fixture.defaults, drafts, [&](const Url& url) { mergeService.validatePlayableVideoFile(url); });
    recordings.pool = &fixture.pool;
    const auto temporaryFolder = TemporaryRecordingStore(std::nullopt, nullptr).recordingsDirectoryURL(true);
    const auto fresh = temporaryFolder / "Fresh.mov";
    const auto expired = temporaryFolder / "Expired.mov";
    for (const auto& file : { fresh, expired })
        test::writeFile(file, "movie");
    std::filesystem::last_write_time(expired, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 40));

    std::optional<SharedRecoveryStartupOutcome> outcome;
    lease.start([&] { outcome = SharedRecoveryStartupMaintenance::run(durableJournal, *drafts, recordings, *fixture.defaults, Iso8601::now()); })
        .wait();

    EXPECT_EQ(lease.state().phase, SharedRecoveryProcessLease::Phase::ready);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->preservedPaths.empty());
    for (const auto& segment : segments)
        EXPECT_FALSE(std::filesystem::exists(segment));
    const auto notice = recordings.temporaryStore.rescueStore().peekPendingNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->manifest.context, Sweeper::rescueContext);
    for (const auto& segment : segments)
        EXPECT_NO_THROW(mergeService.validatePlayableVideoFile(Url::fileUrl((notice->directoryURL / segment.filename()).string())));
    EXPECT_EQ(recordings.temporaryStore.sessionJournal().loadOutcome(), RecordingSessionJournal::LoadOutcome(RecordingSessionJournal::Absent {}));
    EXPECT_EQ(test::readFile(fresh), "movie");
    EXPECT_FALSE(std::filesystem::exists(expired));
}

// The cache on a volume of its own (tmpfs, as many systems mount it) and the data on disk: the rescue
// crosses file systems, so it copies and proves each file before it removes it from the cache. A
// recorder killed 3 s into its second segment, and one that a full volume stopped before it was
// killed, both leave recordings that the next launch rescues onto the disk and offers in the notice,
// each movie playing to its end.
TEST(CrashedRecordingSweep, ARecordingOnACacheVolumeOfItsOwnIsRescuedOntoTheDiskAtTheNextLaunch)
{
    struct Case {
        const char* name;
        RecorderStop stop;
        std::size_t volumeBytes;
    };
    const std::vector<Case> cases {
        { "killed 3 s into its second segment", { "3", "ready" }, std::size_t(64) << 20 },
        // The writer fails by itself with the volume's ENOSPC, and queues nothing of what comes after.
        { "stopped by a full volume, then killed", { "full", "full errno=28 queued-after-failure=0" }, std::size_t(384) << 10 },
    };
    const std::vector<std::string> rescued { "Recording_1.input.jsonl", "Recording_1.mov", "Recording_2.input.jsonl", "Recording_2.mov" };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::RecoveryStorageFixture fixture;
        // The body runs in a child of its own, with the volume mounted where only it and its children see it.
        auto run = test::TmpfsVolumeRun::run(testCase.volumeBytes, [&](const std::filesystem::path& volume, test::VolumeObservations& seen) {
            const auto recordings = volume / "cache" / "Kestrovane" / "TemporaryRecordings";
            std::filesystem::create_directories(recordings);
            seen["recorder"] = recordAndKill(fixture.folder.path(), recordings, testCase.stop, volume / "cache") ? "killed where asked" : "did not get there";
            std::map<std::string, std::string> recorded;
            for (const auto& name : rescued)
                if (std::filesystem::exists(recordings / name))
                    recorded[name] = test::readFile(recordings / name);
            seen["recorded"] = std::to_string(recorded.size());

            // The next launch: the lease the recorder held, then the sweep of its orphaned session.
            SharedRecoveryProcessLease lease { fixture.storageRoot(), SharedRecoveryProcessLease::sharedLockFilename };
            lease.start([] {}).wait();
            RecordingSessionJournal journal(std::nullopt, &lease);
            const auto orphaned = journal.loadOrphanedOutcome();
            const auto* valid = std::get_if<RecordingSessionJournal::Valid>(&orphaned);
            if (!valid)
                return;
            ManualClock clock;
            MainExecutor executor { clock };
            WorkerPool pool { 2 };
            const auto defaults = std::make_shared<UserDefaults>(fixture.folder / "defaults.json");
            RecordingRescueStore store({}, defaults, &lease, FileSystem::real());
            RecordingMergeService mergeService(executor, pool, &lease);
            const Sweeper sweeper(journal, store, [&](const Url& url) { mergeService.validatePlayableVideoFile(url); }, &pool);
            const auto outcome = sweeper.sweepOrphanedRecordings(valid->payload, {}, {}, Iso8601::now()).get();
            if (!outcome)
                return;
            seen["rescued"] = std::to_string(outcome->rescuedFileCount);
            seen["remaining"] = std::to_string(outcome->remainingURLs.size());
            seen["left in the cache"] = std::to_string(std::distance(std::filesystem::directory_iterator(recordings), {}));

            const auto notice = store.peekPendingNotice();
            if (!notice)
                return;
            seen["notice context"] = notice->manifest.context;
            for (const auto& name : notice->manifest.rescuedFiles)
                seen["notice files"] += name + " ";
            seen["rescued onto the disk"] = std::to_string(notice->directoryURL.string().starts_with(fixture.folder.path().string()));
            // A file is kept as it was recorded; a movie cut short in its last fragment (by the full
            // volume) is kept up to its last whole fragment, a part of what was recorded that decodes
            // to its end.
            int same = 0;
            int decoding = 0;
            for (const auto& [name, bytes] : recorded) {
                const auto kept = notice->directoryURL / name;
                if (!std::filesystem::exists(kept))
                    continue;
                const std::string keptBytes = test::readFile(kept);
                same += keptBytes == bytes || (kept.extension() == ".mov" && !keptBytes.empty() && bytes.starts_with(keptBytes));
                decoding += kept.extension() == ".mov" && test::decodesToItsEnd(kept);
            }
            seen["rescued as recorded"] = std::to_string(same);
            seen["movies decoding to their end"] = std::to_string(decoding);
            try {
                mergeService.validatePlayableVideoFile(Url::fileUrl((notice->directoryURL / "Recording_1.mov").string()));
                seen["first segment plays"] = "yes";
            } catch (const std::exception& error) {
                seen["first segment plays"] = error.what();
            }
        });
        if (run.problem)
            GTEST_SKIP() << "no volume of its own for the cache: " << *run.problem;
        auto& seen = run.observations;
        EXPECT_FALSE(seen.contains("uncaught")) << seen["uncaught"];
        EXPECT_EQ(seen["recorder"], "killed where asked");
        EXPECT_EQ(seen["recorded"], "4");
        EXPECT_EQ(seen["rescued"], "2");
        EXPECT_EQ(seen["remaining"], "0");
        EXPECT_EQ(seen["left in the cache"], "0");
        EXPECT_EQ(seen["notice context"], Sweeper::rescueContext);
        EXPECT_EQ(seen["notice files"], "Recording_1.input.jsonl Recording_1.mov Recording_2.input.jsonl Recording_2.mov ");
        EXPECT_EQ(seen["rescued onto the disk"], "1");
        EXPECT_EQ(seen["rescued as recorded"], "4");
        EXPECT_EQ(seen["movies decoding to their end"], "2");
        EXPECT_EQ(seen["first segment plays"], "yes");
    }
}

// How long the movie's track of the type lasts as ffprobe reads it: 0 for a track without samples,
// none for a movie without such a track.
std::optional<double> streamSeconds(const nlohmann::json& report, const std::string& type)
{
    for (const auto& stream : report.value("streams", nlohmann::json::array()))
        if (stream.value("codec_type", "") == type)
            return stream.contains("duration") ? std::stod(stream["duration"].get<std::string>()) : 0.0;
    return std::nullopt;
}

// The private screen and sound server a live recording is made on, with a tone playing.
struct LiveRecordingPlace {
    test::PrivateXServer screen { "320x240x24" };
    test::PrivateSoundServer sound;
    std::optional<test::PrivateSoundServer::ContinuousTone> tone;

    // Skips the test (fails it in CI) when the servers did not start; else starts the tone.
    void require()
    {
        for (const auto& [started, failure] : { std::pair { screen.started(), screen.failure() }, { sound.started(), sound.failure() } }) {
            if (started)
                continue;
            if (test::runningInCI())
                FAIL() << failure;
            GTEST_SKIP() << failure;
        }
        tone.emplace(sound);
        if (!tone->started())
            FAIL() << "the tone did not start playing";
    }
};

// What a killed recording left, as the next launch rescued it.
struct RescuedMovie {
    // ffprobe's report of the movie.
    nlohmann::json report;
    // Where the tone first sounds in its sound track; none when it never does.
    std::optional<double> toneOnset;
};

// Records the main display with sound in a recorder of its own, which dies of SIGKILL once it has
// recorded `killedAfter` s; the next launch finds the killed session in the recorder's journal and
// rescues its segment. Answers what the rescued movie holds.
void recordKillAndRescue(double killedAfter, RescuedMovie& rescued)
{
    auto& report = rescued.report;
    // A guard against a recorder that never starts, not a measure of anything.
    const auto recorder = test::spawnReportingOnDescriptorThree({ test::environmentPath("KV_KILLED_LIVE_RECORDER").string(), std::to_string(killedAfter) }, {}, 120'000);
    ASSERT_GT(recorder.pid, 0);
    const std::string prefix = "recording ";
    if (!recorder.firstLine.starts_with(prefix)) {
        ::kill(recorder.pid, SIGKILL);
        test::waitForChild(recorder.pid);
        FAIL() << "the recorder did not start: " << recorder.firstLine;
    }
    const std::filesystem::path folder = recorder.firstLine.substr(prefix.size());
    // The recorder dies of SIGKILL once it has recorded that long; a recorder that never gets
    // there is killed after a guard of two minutes and the case fails.
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (::waitpid(recorder.pid, &status, WNOHANG) != recorder.pid) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(recorder.pid, SIGKILL);
            test::waitForChild(recorder.pid);
            std::filesystem::remove_all(folder);
            FAIL() << "the recorder never recorded " << killedAfter << " s";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    const auto support = folder / "data" / "Kestrovane";
    RecordingSessionJournal journal(support / "ActiveRecordingSession.json", nullptr);
    const auto orphaned = journal.loadOrphanedOutcome();
    const auto* valid = std::get_if<RecordingSessionJournal::Valid>(&orphaned);
    ASSERT_TRUE(valid);
    ASSERT_EQ(valid->payload.segmentPaths.size(), 1u);
    const auto segment = std::filesystem::path(valid->payload.segmentPaths.front());
    const auto defaults = std::make_shared<UserDefaults>(folder / "config" / "standard.json");
    RecordingRescueStore store({ .directoryURL = support / "Rescued" }, defaults, nullptr, FileSystem::real());
    ManualClock clock;
    MainExecutor executor { clock };
    WorkerPool pool { 2 };
    RecordingMergeService mergeService(executor, pool);
    const Sweeper sweeper(journal, store, [&](const Url& url) { mergeService.validatePlayableVideoFile(url); }, &pool);
    const auto outcome = sweeper.sweepOrphanedRecordings(valid->payload, {}, {}, Iso8601::now()).get();
    ASSERT_TRUE(outcome && outcome->rescueDirectoryURL);
    EXPECT_EQ(outcome->rescuedFileCount, 1);
    report = test::ffprobeReport(*outcome->rescueDirectoryURL / segment.filename());
    rescued.toneOnset = test::toneOnset(*outcome->rescueDirectoryURL / segment.filename());
    std::filesystem::remove_all(folder);
    ASSERT_FALSE(report.empty()) << "ffprobe reads the rescued movie";
}

// A recording of a changing screen with sound, killed after 0.7 s, 2 s or 8 s of it, keeps all but
// about its last second: the first fragment is on disk as soon as the first pictures are, and later
// ones follow at most a second apart, each with the sound of its pictures, which it has from its first
// moment. The next launch's sweep rescues the movie.
TEST(CrashedRecordingSweep, ALiveRecordingKilledAtAnyMomentIsRescuedWithAllButItsLastSecond)
{
    LiveRecordingPlace place;
    place.require();
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
        return;
    for (const double killedAfter : { 0.7, 2.0, 8.0 }) {
        SCOPED_TRACE("killed after " + std::to_string(killedAfter) + " s");
        RescuedMovie rescued;
        recordKillAndRescue(killedAfter, rescued);
        if (::testing::Test::HasFatalFailure())
            return;
        const auto& report = rescued.report;
        const double kept = killedAfter - 1.2;
        const auto video = streamSeconds(report, "video");
        const auto audio = streamSeconds(report, "audio");
        ASSERT_TRUE(video && audio) << report.dump();
        // Even a recording killed within its first second keeps a picture.
        EXPECT_GT(*video, std::max(0.0, kept)) << report.dump();
        EXPECT_GE(*audio, kept) << report.dump();
        ASSERT_TRUE(rescued.toneOnset) << "the movie keeps no sound: " << rescued.report.dump();
        EXPECT_LE(*rescued.toneOnset, 0.1);
    }
}

// A person who stops a recording as soon as it began, and a crash at that moment, still find most of
// what it showed and heard: the first fragments are a fraction of a second long, so that a kill 0.7 s
// in keeps more than its first picture, and its sound from the first moment, the first recording on
// the sound server too. However the kill falls against the frames and the encoder's pace, each of five
// recordings does.
TEST(CrashedRecordingSweep, ALiveRecordingKilledWithinItsFirstSecondKeepsMostOfIt)
{
    LiveRecordingPlace place;
    place.require();
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
        return;
    for (int run = 1; run <= 5; ++run) {
        SCOPED_TRACE("recording " + std::to_string(run) + " of 5");
        RescuedMovie rescued;
        recordKillAndRescue(0.7, rescued);
        if (::testing::Test::HasFatalFailure())
            return;
        const auto video = streamSeconds(rescued.report, "video");
        ASSERT_TRUE(video) << rescued.report.dump();
        EXPECT_GE(*video, 0.2) << rescued.report.dump();
        ASSERT_TRUE(rescued.toneOnset) << "the movie keeps no sound: " << rescued.report.dump();
        EXPECT_LE(*rescued.toneOnset, 0.1);
    }
}

}
}
