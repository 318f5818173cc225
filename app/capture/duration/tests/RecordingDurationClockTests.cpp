#include "app/capture/duration/RecordingDurationClock.h"
#include "app/capture/tests/support/RecorderStartFixture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kestrovane::test::recordingDurationClockTests {
namespace {

using Health = RecordingHealthStatus;
using Kind = ScreenRecordingLifecycle::Phase::Kind;

// A live display recording whose health callbacks are counted and whose free-space reads are counted
// and answered from `freeBytes`.
struct LiveRecordingFixture : RecorderStartFixture {
    int criticalAutoStops = 0;
    int writerAutoStops = 0;
    int freeSpaceReads = 0;

    LiveRecordingFixture()
    {
        makeRecorder([this](ScreenRecorder::Services& services) {
            services.freeSpaceProbe = [this](const std::filesystem::path&) {
                ++freeSpaceReads;
                return freeBytes;
            };
        });
        recorder->onCriticalDiskSpaceAutoStop = [this] { ++criticalAutoStops; };
        recorder->onWriterFailureAutoStop = [this] { ++writerAutoStops; };
        recorder->captureTarget().setContentFilter(smallDisplayFilter());
        const auto outcome = start();
        EXPECT_FALSE(outcome.error) << outcome.errorText();
    }

    ~LiveRecordingFixture()
    {
        recorder->recordingOutputSession().stream.reset();
        recorder->cleanupRecordingFiles();
    }

    // Lets the timer's clock run on and runs what fell due.
    void advance(double seconds)
    {
        clock.advance(seconds);
        mainExecutor.runUntilIdle();
    }

    // One evaluation `seconds` after the start, as if the tick ran then.
    void evaluateAt(double seconds)
    {
        recorder->duration().evaluateRecordingHealthTick(*recorder->recordingStateStore().recordingStartTime
            + std::chrono::microseconds(static_cast<std::int64_t>(seconds * 1'000'000)));
    }

    std::vector<LogRecord> healthLines() const
    {
        std::vector<LogRecord> found;
        for (const auto& record : logLines) {
            if (record.category == "RecordingHealth")
                found.push_back(record);
        }
        return found;
    }

    int healthBreadcrumbCount() const
    {
        return static_cast<int>(std::count_if(breadcrumbs.begin(), breadcrumbs.end(),
            [](const auto& breadcrumb) { return breadcrumb.first.rfind("recording.health: ", 0) == 0; }));
    }
};

std::string fieldValue(const LogRecord& record, const std::string& name)
{
    for (const auto& [key, value] : record.fields) {
        if (key == name)
            return value;
    }
    return "<absent>";
}

TEST(RecordingDurationClockTests, EachTickAddsTheWallClockTimeSinceTheLastOne)
{
    LiveRecordingFixture fixture;
    ASSERT_TRUE(fixture.recorder->duration().isDurationTimerRunning());
    const auto started = *fixture.recorder->recordingStateStore().lastTickTime;

    fixture.advance(0.5);
    EXPECT_EQ(fixture.recorder->recordingDuration.get(), 0) << "no tick before a second has passed";
    fixture.advance(0.7);
    EXPECT_NEAR(fixture.recorder->recordingDuration.get(), 1.2, 1e-6);
    EXPECT_EQ(fixture.recorder->recordingStateStore().recordingDuration, fixture.recorder->recordingDuration.get());
    fixture.advance(1.2);
    EXPECT_NEAR(fixture.recorder->recordingDuration.get(), 2.4, 1e-6);
    EXPECT_EQ(fixture.recorder->recordingStateStore().lastTickTime, fixture.clock.wallNow());

    // Restarting a running timer keeps its reference and runs one chain of ticks, not two.
    const auto reference = fixture.recorder->recordingStateStore().lastTickTime;
    fixture.recorder->duration().startDurationTimer();
    EXPECT_EQ(fixture.recorder->recordingStateStore().lastTickTime, reference);
    const int readsBefore = fixture.freeSpaceReads;
    fixture.advance(5);
    EXPECT_NEAR(fixture.recorder->recordingDuration.get(), 7.4, 1e-6);
    EXPECT_EQ(fixture.freeSpaceReads, readsBefore + 1);

    fixture.recorder->duration().stopDurationTimer();
    EXPECT_FALSE(fixture.recorder->duration().isDurationTimerRunning());
    EXPECT_EQ(fixture.recorder->recordingStateStore().lastTickTime, std::nullopt);
    fixture.advance(3);
    EXPECT_NEAR(fixture.recorder->recordingDuration.get(), 7.4, 1e-6);
    EXPECT_NE(started, fixture.clock.wallNow());
}

TEST(RecordingDurationClockTests, APausedRecordingNeitherCountsNorJudgesHealth)
{
    LiveRecordingFixture fixture;
    fixture.freeBytes = 100'000'000;
    fixture.recorder->isPaused.set(true);
    fixture.advance(3);
    EXPECT_EQ(fixture.recorder->recordingDuration.get(), 0);
    EXPECT_EQ(fixture.recorder->duration().recordingHealth().get(), Health::nominal);
    EXPECT_EQ(fixture.criticalAutoStops, 0);

    // A resume sets the reference, so that the first tick counts only from there.
    auto snapshot = fixture.recorder->makeSessionSnapshot();
    snapshot.isPaused = false;
    snapshot.lastTickTime = fixture.clock.wallNow();
    fixture.recorder->applySessionSnapshot(snapshot);
    fixture.advance(1);
    EXPECT_NEAR(fixture.recorder->recordingDuration.get(), 1, 1e-6);
    EXPECT_EQ(fixture.recorder->duration().recordingHealth().get(), Health::criticalDiskSpace);
    EXPECT_EQ(fixture.criticalAutoStops, 1);
}

TEST(RecordingDurationClockTests, FreeSpaceGivesTheStatusAndOnlyACriticalDiskAsksForTheStop)
{
    struct Case {
        const char* name;
        std::optional<std::int64_t> freeBytes;
        Health expected;
        int criticalAutoStops;
    };
    const std::vector<Case> cases {
        { "well below the critical line", 200'000'000, Health::criticalDiskSpace, 1 },
        { "one byte below the critical line", 249'999'999, Health::criticalDiskSpace, 1 },
        { "at the critical line", 250'000'000, Health::lowDiskSpace, 0 },
        { "one byte below the low line", 999'999'999, Health::lowDiskSpace, 0 },
        { "at the low line", 1'000'000'000, Health::nominal, 0 },
        { "unreadable", std::nullopt, Health::nominal, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LiveRecordingFixture fixture;
        fixture.freeBytes = testCase.freeBytes;
        fixture.advance(1);
        EXPECT_EQ(fixture.recorder->duration().recordingHealth().get(), testCase.expected);
        EXPECT_EQ(fixture.criticalAutoStops, testCase.criticalAutoStops);
        EXPECT_EQ(fixture.writerAutoStops, 0);
        // The stop is asked for again on every tick while the disk stays critical.
        fixture.advance(1);
        EXPECT_EQ(fixture.criticalAutoStops, 2 * testCase.criticalAutoStops);
    }
}

TEST(RecordingDurationClockTests, TheDiskIsReadAtMostEveryFiveSecondsAndAFailedReadKeepsTheLastFigure)
{
    LiveRecordingFixture fixture;
    const int readsAtStart = fixture.freeSpaceReads;
    fixture.freeBytes = 500'000'000;
    for (int tick = 0; tick < 11; ++tick)
        fixture.advance(1);
    // Read at the first tick, then five and ten seconds later.
    EXPECT_EQ(fixture.freeSpaceReads, readsAtStart + 3);
    EXPECT_EQ(fixture.recorder->recordingStateStore().lastKnownAvailableBytes, 500'000'000);
    EXPECT_EQ(fixture.recorder->recordingStateStore().lastHealthDiskProbeAt, fixture.clock.wallNow());

    fixture.freeBytes = std::nullopt;
    for (int tick = 0; tick < 5; ++tick)
        fixture.advance(1);
    EXPECT_EQ(fixture.freeSpaceReads, readsAtStart + 4);
    EXPECT_EQ(fixture.recorder->recordingStateStore().lastKnownAvailableBytes, 500'000'000);
    EXPECT_EQ(fixture.recorder->duration().recordingHealth().get(), Health::lowDiskSpace);

    // The next recording starts without a figure and at nominal.
    fixture.recorder->duration().resetRecordingHealth();
    EXPECT_EQ(fixture.recorder->duration().recordingHealth().get(), Health::nominal);
    EXPECT_EQ(fixture.recorder->recordingStateStore().lastKnownAvailableBytes, std::nullopt);
    EXPECT_EQ(fixture.recorder->recordingStateStore().lastHealthDiskProbeAt, std::nullopt);
}

TEST(RecordingDurationClockTests, AFailedWriterOutranksAnyDiskFigureAndLeavesItsDiagnostics)
{
    for (const std::int64_t freeBytes : { std::int64_t { 50'000'000'000 }, std::int64_t { 100'000'000 } }) {
        SCOPED_TRACE(freeBytes);
        LiveRecordingFixture fixture;
        fixture.freeBytes = freeBytes;
        fixture.recorder->recordingOutputSession().sampleBufferWriter->cancelWriting();
        fixture.advance(1);
        EXPECT_EQ(fixture.recorder->duration().recordingHealth().get(), Health::writerFailed);
        EXPECT_EQ(fixture.writerAutoStops, 1);
        EXPECT_EQ(fixture.criticalAutoStops, 0);

        ASSERT_TRUE(fixture.hasBreadcrumb("recording.health: writer failed mid-session"));
        const auto& data = std::find_if(fixture.breadcrumbs.begin(), fixture.breadcrumbs.end(), [](const auto& breadcrumb) {
            return breadcrumb.first == "recording.health: writer failed mid-session";
        })->second;
        EXPECT_EQ(data.at("context"), "midSession");
        EXPECT_EQ(data.at("previous"), "nominal");
        EXPECT_EQ(data.at("availableBytes"), freeBytes);
        EXPECT_EQ(data.at("segmentCount"), 1);
        EXPECT_TRUE(data.contains("error")) << data.dump();
        EXPECT_TRUE(data.contains("stopCaptureTimedOut")) << data.dump();
        EXPECT_NE(std::find(fixture.handledMessages.begin(), fixture.handledMessages.end(),
                      std::pair<std::string, CrashReportLevel>("Recording writer failed mid-session", CrashReportLevel::error)),
            fixture.handledMessages.end());
        const auto lines = fixture.healthLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().level, LogLevel::error);
        // The writer's diagnostics follow the bar.
        EXPECT_TRUE(lines.back().message.starts_with("health: writer failed mid-session available=" + std::to_string(freeBytes) + " | received="))
            << lines.back().message;
        EXPECT_EQ(fieldValue(lines.back(), "available"), std::to_string(freeBytes));
    }
}

TEST(RecordingDurationClockTests, NoAutoStopWhileStoppingFinalizingPauseFinalizingOrReconnecting)
{
    using Event = ScreenRecordingLifecycle::Event;
    struct Case {
        const char* name;
        std::vector<Event> events;
        // Once the capture is released the recording no longer counts as running: its health stays.
        Health onCriticalDisk;
        Health onFailedWriter;
    };
    const std::vector<Case> cases {
        { "stopping", { Event::beginStop(RecordingTerminationReason::userRequested()) }, Health::criticalDiskSpace, Health::writerFailed },
        { "finalizing", { Event::beginStop(RecordingTerminationReason::userRequested()), Event::releaseCapture() }, Health::nominal,
            Health::nominal },
        { "finalizing a pause", { Event::acquireLease(SegmentLease::pausing), Event::acquireLease(SegmentLease::pauseFinalizing) },
            Health::criticalDiskSpace, Health::writerFailed },
        { "reconnecting", { Event::acquireLease(SegmentLease::reconnecting) }, Health::criticalDiskSpace, Health::writerFailed },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LiveRecordingFixture fixture;
        for (const auto& event : testCase.events)
            ASSERT_TRUE(fixture.recorder->transitionLifecycle(event));
        fixture.freeBytes = 100'000'000;
        fixture.evaluateAt(1);
        EXPECT_EQ(fixture.recorder->duration().recordingHealth().get(), testCase.onCriticalDisk);
        EXPECT_EQ(fixture.criticalAutoStops, 0);
        fixture.recorder->recordingOutputSession().sampleBufferWriter->cancelWriting();
        fixture.evaluateAt(2);
        EXPECT_EQ(fixture.recorder->duration().recordingHealth().get(), testCase.onFailedWriter);
        EXPECT_EQ(fixture.writerAutoStops, 0);
    }
}

TEST(RecordingDurationClockTests, TransitionsAreLoggedAndReportedByDirection)
{
    LiveRecordingFixture fixture;
    fixture.freeBytes = 600'000'000;
    fixture.evaluateAt(1);
    auto lines = fixture.healthLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::error);
    EXPECT_EQ(lines[0].message, "health: low disk space mid-session available=600000000");
    EXPECT_EQ(fieldValue(lines[0], "available"), "600000000");
    ASSERT_TRUE(fixture.hasBreadcrumb("recording.health: low disk space mid-session"));
    EXPECT_EQ(fixture.breadcrumbs.back().second, (nlohmann::json { { "availableBytes", 600'000'000 }, { "segmentCount", 1 } }));
    EXPECT_EQ(fixture.handledMessages.back(), std::make_pair(std::string("Recording low disk space mid-session"), CrashReportLevel::warning));

    // No change, no report.
    fixture.evaluateAt(2);
    EXPECT_EQ(fixture.healthLines().size(), 1u);

    fixture.freeBytes = 240'000'000;
    fixture.evaluateAt(6);
    lines = fixture.healthLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].message, "health: critical disk space — auto-stopping available=240000000");
    EXPECT_TRUE(fixture.hasBreadcrumb("recording.health: critical disk space auto-stop"));
    EXPECT_EQ(fixture.handledMessages.back(), std::make_pair(std::string("Recording auto-stopped: critical disk space"), CrashReportLevel::warning));

    const int breadcrumbsBefore = fixture.healthBreadcrumbCount();
    const auto messagesBefore = fixture.handledMessages.size();
    fixture.freeBytes = 2'000'000'000;
    fixture.evaluateAt(11);
    EXPECT_EQ(fixture.recorder->duration().recordingHealth().get(), Health::nominal);
    lines = fixture.healthLines();
    ASSERT_EQ(lines.size(), 3u);
    const auto& improved = lines[2];
    EXPECT_EQ(improved.level, LogLevel::info);
    EXPECT_EQ(improved.message, "health: improved to nominal from criticalDiskSpace available=2000000000");
    EXPECT_EQ(fieldValue(improved, "to"), "nominal");
    EXPECT_EQ(fieldValue(improved, "from"), "criticalDiskSpace");
    EXPECT_EQ(fieldValue(improved, "available"), "2000000000");
    EXPECT_EQ(fixture.healthBreadcrumbCount(), breadcrumbsBefore);
    EXPECT_EQ(fixture.handledMessages.size(), messagesBefore);
}

TEST(RecordingDurationClockTests, ANewRecordingStartsHealthyAndTicking)
{
    LiveRecordingFixture fixture;
    fixture.freeBytes = 500'000'000;
    fixture.advance(1);
    ASSERT_EQ(fixture.recorder->duration().recordingHealth().get(), Health::lowDiskSpace);
    // The start's own gate needs a gigabyte; the health starts over with the next recording.
    fixture.recorder->recordingOutputSession().stream.reset();
    fixture.recorder->cleanupRecordingFiles();
    fixture.recorder->duration().stopDurationTimer();
    ASSERT_TRUE(fixture.recorder->transitionLifecycle(ScreenRecordingLifecycle::Event::beginStop(RecordingTerminationReason::userRequested())));
    ASSERT_TRUE(fixture.recorder->transitionLifecycle(ScreenRecordingLifecycle::Event::releaseCapture()));
    ASSERT_TRUE(fixture.recorder->transitionLifecycle(ScreenRecordingLifecycle::Event::finishStop()));
    fixture.freeBytes = 50'000'000'000;
    const auto outcome = fixture.start();
    ASSERT_FALSE(outcome.error) << outcome.errorText();
    EXPECT_EQ(fixture.recorder->duration().recordingHealth().get(), Health::nominal);
    EXPECT_EQ(fixture.recorder->recordingStateStore().lastHealthDiskProbeAt, std::nullopt);
    EXPECT_TRUE(fixture.recorder->duration().isDurationTimerRunning());
    fixture.advance(1);
    EXPECT_NEAR(fixture.recorder->recordingDuration.get(), 1, 1e-6);
}

}
}
