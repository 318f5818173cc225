#pragma once

#include "app/ui/settings/AdvancedSettingsModel.h"

#include "app/storage/drafts/EditDraftLimits.h"
#include "app/storage/drafts/EditDraftStore.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrovane::test {

// The Advanced pane's model over a real temporary-recordings folder and lease in a private support
// folder, a scripted gate, and background steps the test runs one at a time.
// The application state's gate as the model sees it: refused while a recording occupies the lifecycle
// or a clean-up holds it.
struct ScriptedGate {
    bool occupied = false;
    bool inProgress = false;
    Signal<> changed;
    AdvancedSettingsModel::RecordingGate gate()
    {
        return {
            .acquireCleanupGate = [this] {
                if (occupied || inProgress)
                    return false;
                inProgress = true;
                return true;
            },
            .releaseCleanupGate = [this] { inProgress = false; },
            .isCleanupInProgress = [this] { return inProgress; },
            .isRecordingLifecycleOccupied = [this] { return occupied; },
            .changed = &changed,
        };
    }
    // What a recording start asks of the state.
    bool recordingMayStart() const { return !inProgress; }
};

struct AdvancedSettingsFixture : JournalFixture {
    ManualClock clock;
    MainExecutor executor { clock };
    std::shared_ptr<UserDefaults> preferences = std::make_shared<UserDefaults>(folder / "standard.json", executor);
    std::filesystem::path recordingsFolder = folder / "cache" / "Kestrovane" / "TemporaryRecordings";
    ScriptedGate gate;
    std::deque<std::function<void()>> background;
    std::shared_ptr<UserDefaults> recoveryDefaults = std::make_shared<UserDefaults>(folder / "recovery-defaults.json", executor);
    // The standard configuration but for the folders: the journals and drafts in the fixture's support folder.
    TemporaryRecordingStore standardStore(const std::filesystem::path& recordings)
    {
        return TemporaryRecordingStore(recordings, TemporaryRecordingStore::defaultRetentionDays, TemporaryRecordingStore::defaultMaxTotalBytes,
            RecordingRescueStore(RecordingRecoveryOwnershipLedger(storageRoot() / RecordingRecoveryOwnershipLedger::defaultFilename, recoveryDefaults, &lease)),
            RecordingSessionJournal(storageRoot() / RecordingSessionJournal::defaultFilename, &lease),
            std::make_shared<const EditDraftStore>(storageRoot() / "Drafts", EditDraftLimits::production(), &lease, recoveryDefaults), &lease);
    }
    std::function<TemporaryRecordingStore()> makeStore = [this] { return standardStore(recordingsFolder); };
    std::vector<std::filesystem::path> kept;
    bool protectedThrows = false;
    bool suspended = false;
    int resets = 0;
    std::vector<AdvancedSettingsModel::Retention> cleanups;
    std::vector<bool> appliedReporting;
    std::vector<LogRecord> lines;
    ScopedLogCapture capture { [this](const LogRecord& line) {
        if (line.category == "Settings")
            lines.push_back(line);
    } };
    std::shared_ptr<AdvancedSettingsModel> model;

    void make(bool sendsReports = true)
    {
        model = AdvancedSettingsModel::make({
            .preferences = preferences,
            .gate = gate.gate(),
            .makeStore = [this] { return makeStore(); },
            .protectedRecordingURLs = [this] {
                if (protectedThrows)
                    throw std::runtime_error("recorder gone");
                return kept;
            },
            .isTextRecognitionSuspended = [this] { return suspended; },
            .resetTextRecognition = [this] {
                ++resets;
                suspended = false;
            },
            .scheduleHistoryCleanup = [this](AdvancedSettingsModel::Retention retention) { cleanups.push_back(retention); },
            .applyReportingPreference = [this](bool enabled) { appliedReporting.push_back(enabled); },
            .sendsReports = sendsReports,
            .mainExecutor = &executor,
            .runInBackground = [this](std::function<void()> work) { background.push_back(std::move(work)); },
        });
    }
    AdvancedSettingsFixture() { make(); }

    // Runs one background step and what it hands back to the main thread.
    void step()
    {
        ASSERT_FALSE(background.empty());
        auto work = std::move(background.front());
        background.pop_front();
        work();
        executor.runUntilIdle();
    }
    void settle()
    {
        while (!background.empty())
            step();
    }
    std::filesystem::path put(const std::string& name, std::size_t bytes)
    {
        std::filesystem::create_directories(recordingsFolder);
        const auto path = recordingsFolder / name;
        std::ofstream(path) << std::string(bytes, 'x');
        return path;
    }
    std::set<std::string> names() const
    {
        std::set<std::string> found;
        if (std::filesystem::exists(recordingsFolder)) {
            for (const auto& entry : std::filesystem::directory_iterator(recordingsFolder))
                found.insert(entry.path().filename().string());
        }
        return found;
    }
};

}
