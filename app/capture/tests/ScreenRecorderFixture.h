#pragma once

#include "app/capture/KeystrokeTracking.h"
#include "app/capture/ScreenRecorder.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/log/Log.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/VolumeCapacity.h"
#include "tests/support/TemporaryDirectory.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrovane::test {

// Counts the stops the recorder asks of its keystroke tracker.
class CountingKeystrokeTracker final : public KeystrokeTracking {
public:
    void stopTracking() override { ++stopCount; }
    int stopCount = 0;
};

// A recorder on a main executor the test drives, with its stores in a private temporary folder and
// the preferences in a file of its own.
struct ScreenRecorderFixture {
    TemporaryDirectory folder { privateFixtureBase() };
    ManualClock clock;
    MainExecutor mainExecutor { clock };
    WorkerPool pool { 1 };
    std::shared_ptr<UserDefaults> userDefaults = std::make_shared<UserDefaults>(folder / "config" / "standard.json", mainExecutor);
    std::shared_ptr<CountingKeystrokeTracker> keystrokeTracker = std::make_shared<CountingKeystrokeTracker>();
    std::shared_ptr<CaptureSurfaceSuppressionCoordinator> suppression = CaptureSurfaceSuppressionCoordinator::make(mainExecutor);
    std::vector<LogRecord> logLines;
    ScopedLogCapture logCapture { [this](const LogRecord& record) { logLines.push_back(record); } };

    // Stores of the fixture's own support folder, without a recovery lease: the process's shared
    // lease and preferences are left to the tests of the application's defaults.
    ScreenRecorder::Services services()
    {
        const auto support = folder / "data" / "Kestrovane";
        RecordingRescueStore rescueStore({ .directoryURL = support / "Rescued" }, userDefaults, nullptr, FileSystem::real());
        RecordingSessionJournal sessionJournal(support / "ActiveRecordingSession.json", nullptr);
        return ScreenRecorder::Services {
            .mainExecutor = &mainExecutor,
            .userDefaults = userDefaults,
            .keystrokeTracker = keystrokeTracker,
            .captureSurfaceSuppression = suppression,
            .temporaryRecordingStore = TemporaryRecordingStore(folder / "cache" / "TemporaryRecordings", TemporaryRecordingStore::defaultRetentionDays,
                TemporaryRecordingStore::defaultMaxTotalBytes, rescueStore, sessionJournal, nullptr, nullptr),
            .rescueStore = rescueStore,
            .sessionJournal = sessionJournal,
            .mergeService = std::make_shared<const RecordingMergeService>(mainExecutor, pool),
            .mergeCapacityProbe = availableCapacityForImportantUsage,
            .workerPool = &pool,
        };
    }

    std::shared_ptr<ScreenRecorder> makeRecorder() { return ScreenRecorder::make(services()); }

    // The lines logged so far with the level, in order.
    std::vector<std::string> lines(LogLevel level) const
    {
        std::vector<std::string> found;
        for (const auto& record : logLines) {
            if (record.level == level && record.category == "ScreenRecorder")
                found.push_back(record.message);
        }
        return found;
    }
};

}
