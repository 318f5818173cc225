#pragma once

#include "app/capture/permissions/CapturePermissionService.h"
#include "app/model/project/AppPreferences.h"
#include "app/state/permissions/AccessibilityPermissionStatus.h"
#include "app/state/permissions/DevicePermissionStatus.h"
#include "app/state/permissions/PermissionProbe.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/signal/Connection.h"
#include "platform/signal/PublishedProperty.h"
#include "platform/signal/Signal.h"

#include <functional>
#include <memory>
#include <optional>

namespace kestrovane {

class UserDefaults;

// The state of the Default audio settings pane: what new recordings capture by default (system audio,
// the microphone, keystrokes), each stored at once and pushed to the screen recorder, and the two
// permissions it depends on. The stored microphone choice never stays on once the sound server refuses
// this user; a server that cannot be reached only keeps the recorder's microphone off until it answers
// again. The model, not its view, owns a microphone request, so its outcome reaches the preferences and
// the recorder also after the pane has gone. Main thread only; the probes run in the background.
class EnvironmentSettingsModel : public std::enable_shared_from_this<EnvironmentSettingsModel> {
public:
    using RunInBackground = std::function<void(std::function<void()>)>;
    using PostToMain = std::function<void(std::function<void()>)>;
    using MicrophoneRequest = std::function<void(std::function<void(MicrophonePermissionResult)>)>;

    // The screen recorder's capture settings and its microphone request, kept alive by `owner`. Any left
    // out is not followed.
    struct Recorder {
        PublishedProperty<bool>* capturesSystemAudio = nullptr;
        PublishedProperty<bool>* capturesMicrophone = nullptr;
        PublishedProperty<bool>* recordsKeystrokes = nullptr;
        // Answers on the main thread; without one every request is unsupported.
        MicrophoneRequest requestMicrophoneAccessIfNeeded;
        std::shared_ptr<const void> owner;
    };

    struct Services {
        std::shared_ptr<UserDefaults> preferences;
        Recorder recorder;
        PermissionProbe probe;
        // Where the application's activation is announced; none when nothing announces it.
        NotificationCenter* notifications = nullptr;
        // Without them the probes run at once, on the calling thread.
        RunInBackground runInBackground;
        PostToMain postToMain;
    };

    // The standard preferences, the process's notification centre, worker pool and executor; no
    // recorder and no probes (the shell binds those).
    static Services sharedServices();
    static std::shared_ptr<EnvironmentSettingsModel> make(Services = sharedServices());

    // Emitted after every change of what the pane shows.
    const Signal<>& changed() const { return m_changed; }

    bool capturesSystemAudio() const { return m_capturesSystemAudio; }
    bool capturesMicrophone() const { return m_capturesMicrophone; }
    bool recordsKeystrokes() const { return m_recordsKeystrokes; }
    bool keepsRecordingBarVisible() const { return m_keepsRecordingBarVisible; }
    bool isRequestingMicrophonePermission() const { return m_isRequesting; }
    // None until the first refresh has probed.
    const std::optional<MicrophonePermissionStatus>& microphonePermissionStatus() const { return m_microphone; }
    const std::optional<AccessibilityPermissionStatus>& accessibilityPermissionStatus() const { return m_accessibility; }
    bool showsMicrophoneNote() const;
    bool showsAccessibilityNote() const;

    void setCapturesSystemAudio(bool);
    void setRecordsKeystrokes(bool);
    void setKeepsRecordingBarVisible(bool);
    // Off is written everywhere at once; on asks for microphone access first and keeps the switch as it
    // was until the answer has come.
    void handleMicrophoneToggle(bool);
    // Reads the preferences and probes the permissions again, then keeps the stored microphone choice
    // and the recorder's microphone in line with what the sound server allows.
    void refreshStoredState();

private:
    struct Readings {
        DeviceAccess microphone = DeviceAccess::unavailable;
        bool accessibilityTrusted = false;
    };

    explicit EnvironmentSettingsModel(Services);
    void observe();
    void applyRefresh(const Readings&);
    void microphoneRequestEnded(MicrophonePermissionResult);
    void store(AppPreferences::Key, bool value);

    Services m_services;
    Signal<> m_changed;
    bool m_capturesSystemAudio = false;
    bool m_capturesMicrophone = false;
    bool m_recordsKeystrokes = true;
    bool m_keepsRecordingBarVisible = false;
    bool m_isRequesting = false;
    std::optional<MicrophonePermissionStatus> m_microphone;
    std::optional<AccessibilityPermissionStatus> m_accessibility;
    Connection m_preferencesChange;
    NotificationCenter::Observation m_activation;
};

}
