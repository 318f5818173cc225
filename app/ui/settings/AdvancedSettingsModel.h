#pragma once

#include "app/model/project/AppPreferences.h"
#include "app/recovery/recordings/TemporaryRecordingStore.h"
#include "platform/signal/Signal.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrovane {

class MainExecutor;
class UserDefaults;

// The state of the Advanced settings pane and its two operations on the temporary recordings. It owns
// a running usage read or deletion, which runs to its end (and gives the clean-up gate back) even when
// the pane goes away. Main thread only; file work runs in the background and returns to the main thread.
class AdvancedSettingsModel : public std::enable_shared_from_this<AdvancedSettingsModel> {
public:
    using Retention = AppPreferences::ScreenshotHistoryRetention;
    using RunInBackground = std::function<void(std::function<void()>)>;

    static constexpr const char* textRecognitionKey = "screenshot.textRecognition.enabled";
    static constexpr const char* reportingKey = "diagnostics.reportingEnabled";

    // The application state's clean-up gate and recording lifecycle.
    struct RecordingGate {
        std::function<bool()> acquireCleanupGate;
        std::function<void()> releaseCleanupGate;
        std::function<bool()> isCleanupInProgress;
        std::function<bool()> isRecordingLifecycleOccupied;
        // Emitted on every change of the state and of both recorders.
        const Signal<>* changed = nullptr;
    };

    struct Services {
        std::shared_ptr<UserDefaults> preferences;
        RecordingGate gate;
        // The temporary-recording store in its standard configuration, made afresh for each operation.
        std::function<TemporaryRecordingStore()> makeStore;
        // What a deletion must keep: editor windows' temporary sources, the screen recorder's current
        // segments and output, the device recorder's segments.
        std::function<std::vector<std::filesystem::path>()> protectedRecordingURLs;
        std::function<bool()> isTextRecognitionSuspended;
        std::function<void()> resetTextRecognition;
        std::function<void(Retention)> scheduleHistoryCleanup;
        std::function<void(bool)> applyReportingPreference;
        // Whether this build has somewhere to send reports; without one the switch does nothing.
        bool sendsReports = true;
        MainExecutor* mainExecutor = nullptr;
        RunInBackground runInBackground;
    };

    // The standard preferences, the standard temporary-recording store, the application's executor and
    // worker pool; no gate (nothing can be deleted), no recorders, text recognition, history or reporter:
    // the shell binds those.
    static Services standardServices();

    static std::shared_ptr<AdvancedSettingsModel> make(Services);

    // Emitted after every change of what the pane shows.
    const Signal<>& changed() const { return m_changed; }

    // Each time the pane comes on screen: the retention and the suspension read again, the usage reloaded.
    void appear();

    bool textRecognitionEnabled() const;
    // Stores the switch; turning it on resets the suspended service.
    void setTextRecognitionEnabled(bool);
    bool isTextRecognitionSuspended() const { return m_isOCRSuspended; }
    bool showsTextRecognitionNotice() const { return textRecognitionEnabled() && m_isOCRSuspended; }
    // "Reset and try again".
    void resetTextRecognition();

    Retention retention() const { return m_retention; }
    void setRetention(Retention);

    bool reportingEnabled() const;
    bool sendsReports() const { return m_services.sendsReports; }
    void setReportingEnabled(bool);

    const TemporaryRecordingStore::Usage& usage() const { return m_usage; }
    bool isRefreshing() const { return m_isRefreshing; }
    bool isDeleting() const { return m_isDeleting; }
    bool showsRecordingBlockedNotice() const { return m_showsBlockedNotice; }
    bool isCleanupDisabled() const;
    // "<bytes> across <count> recordings".
    std::string summary() const;

    void reloadUsage();
    void deleteTemporaryRecordingsNow();

private:
    class DeletionGuard;

    explicit AdvancedSettingsModel(Services);
    void recordingStateChanged();
    // Reads the usage in the background; on the main thread sets it (none when the read failed, which
    // is logged) and runs `then`.
    void readUsage(std::function<void(AdvancedSettingsModel&)> then);
    void deletionEnded(std::exception_ptr failure, std::shared_ptr<DeletionGuard>);
    void finishDeletion();

    Services m_services;
    Signal<> m_changed;
    Connection m_stateObservation;
    Retention m_retention = Retention::thirtyDays;
    TemporaryRecordingStore::Usage m_usage;
    bool m_isRefreshing = false;
    bool m_isDeleting = false;
    bool m_showsBlockedNotice = false;
    bool m_isOCRSuspended = false;
    bool m_wasOccupied = false;
};

}
