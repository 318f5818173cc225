#pragma once

#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/history/ScreenshotService.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/log/Log.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/ScopedEnvironment.h"

#include <QImage>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kestrovane::test {

// The real file system, which also lets a test act at the moment a call is about to be made.
class WatchedFileSystem : public FaultInjectingFileSystem {
public:
    // Called before each call with its name (empty for calls on a descriptor alone).
    std::function<void(FileCall, std::string_view)> onCall;
    std::vector<std::string> openedNames;

protected:
    int injectedError(FileCall call, std::string_view name) override
    {
        if (call == FileCall::open)
            openedNames.emplace_back(name);
        if (onCall)
            onCall(call, name);
        return FaultInjectingFileSystem::injectedError(call, name);
    }
};

// The History of a private storage folder under a ready lease, with a manual clock (4 March 2025,
// 09:05:07 UTC), the test's own executor and pool, its own defaults and a trash that records.
struct HistoryFixture : RecoveryStorageFixture {
    static constexpr std::int64_t startSeconds = 1741079107;

    ScopedEnvironment timeZone;

    ManualClock clock { Iso8601::Instant(std::chrono::seconds(startSeconds)) };
    MainExecutor executor { clock };
    WorkerPool workers { 1, "history-test" };
    WatchedFileSystem fileSystem;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder / "defaults.json", executor);
    SharedRecoveryProcessLease lease { storageRoot(), SharedRecoveryProcessLease::sharedLockFilename };
    // Never started: not ready, and without mutation ownership.
    SharedRecoveryProcessLease unstartedLease { storageRoot(), "unstarted.lock" };
    std::vector<std::filesystem::path> trashed;
    ScreenshotService service { {
        .fileSystem = fileSystem,
        .clock = clock,
        .mainExecutor = executor,
        .workers = workers,
        .defaults = defaults,
        .storageDirectory = storageRoot(),
        .trash = [this](const std::filesystem::path& url) -> std::optional<std::filesystem::path> {
            auto target = folder / "trashed" / url.filename();
            std::filesystem::create_directories(target.parent_path());
            std::filesystem::rename(url, target);
            trashed.push_back(target);
            return target;
        },
    } };

    HistoryFixture()
    {
        timeZone.set("TZ", "UTC");
        lease.start([] {}).wait();
    }

    std::filesystem::path history() const { return storageRoot() / "History"; }

    // Runs the main executor until the condition holds, the work of the pool included.
    bool runUntil(const std::function<bool()>& condition) { return executor.runUntil(condition, 20); }

    static QImage picture(int width = 6, int height = 4)
    {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(20, 120, 220));
        return image;
    }
};

// The lines the History logs while it lives.
struct LoggedLines {
    std::mutex lock;
    std::vector<LogRecord> records;
    ScopedLogCapture capture { [this](const LogRecord& record) {
        std::scoped_lock guard(lock);
        records.push_back(record);
    } };

    std::vector<LogRecord> ofScreenshotService()
    {
        std::scoped_lock guard(lock);
        std::vector<LogRecord> found;
        for (const auto& record : records) {
            if (record.category == "ScreenshotService")
                found.push_back(record);
        }
        return found;
    }
};

}
