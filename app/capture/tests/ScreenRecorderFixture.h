#pragma once

#include "app/capture/KeystrokeTracking.h"
#include "app/capture/ScreenRecorder.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/log/Log.h"
#include "platform/paths/Paths.h"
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

// A recorder on a main executor the test drives, with every support folder inside a private
// temporary folder and the preferences in a file of its own.
struct ScreenRecorderFixture {
    TemporaryDirectory folder { privateFixtureBase() };
    Paths::ScopedOverrides overrides { { .home = folder / "home", .dataHome = folder / "data", .configHome = folder / "config",
        .temporaryDirectory = folder / "tmp", .cacheHome = folder / "cache" } };
    ManualClock clock;
    MainExecutor mainExecutor { clock };
    WorkerPool pool { 1 };
    std::shared_ptr<UserDefaults> userDefaults = std::make_shared<UserDefaults>(folder / "config" / "standard.json", mainExecutor);
    std::shared_ptr<CountingKeystrokeTracker> keystrokeTracker = std::make_shared<CountingKeystrokeTracker>();
    std::shared_ptr<CaptureSurfaceSuppressionCoordinator> suppression = CaptureSurfaceSuppressionCoordinator::make(mainExecutor);
    std::vector<LogRecord> logLines;
    ScopedLogCapture logCapture { [this](const LogRecord& record) { logLines.push_back(record); } };

    ScreenRecorder::Services services()
    {
        auto services = ScreenRecorder::Services::live();
        services.mainExecutor = &mainExecutor;
        services.userDefaults = userDefaults;
        services.keystrokeTracker = keystrokeTracker;
        services.captureSurfaceSuppression = suppression;
        services.mergeService = std::make_shared<const RecordingMergeService>(mainExecutor, pool);
        return services;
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
