#pragma once

#include "app/state/permissions/AccessibilityPermissionStatus.h"
#include "app/state/permissions/DevicePermissionStatus.h"
#include "app/state/permissions/PermissionProbe.h"
#include "app/state/permissions/ScreenRecordingPermissionStatus.h"
#include "platform/desktop/LoginItem.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/time/Iso8601.h"

#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;

namespace kestrovane {

class DSButton;
class ExpectedModalAppHangScope;
class FilenameSettingsSection;
class MainExecutor;
class SettingsSwitch;
class UserDefaults;

// The path as the General pane shows it: the home folder itself is "~/", a path inside it "~/" and the
// rest; any other path, a sibling whose name only begins with the home folder's included, as it is.
std::string abbreviatedPath(const std::filesystem::path& path, const std::filesystem::path& home);

// The General pane of the settings: whether the application starts at login, the folder captures are
// saved to, the state of the four capabilities the capture needs with a way to the desktop's settings
// while one is missing, and the file-name bases. The permission rows are probed off the main thread
// when the pane is made, each time it is shown and each time the application becomes active. Main
// thread only.
class GeneralSettingsView final : public QWidget {
public:
    enum class Permission { screenRecording, microphone, camera, accessibility };
    static constexpr std::array allPermissions { Permission::screenRecording, Permission::microphone, Permission::camera,
        Permission::accessibility };

    // Answers the chosen folder, or none when the user cancelled; run application-modal.
    using ChooseFolder = std::function<std::optional<std::filesystem::path>(QWidget& parent)>;
    using RunInBackground = std::function<void(std::function<void()>)>;

    struct Services {
        std::shared_ptr<UserDefaults> preferences;
        // Without its questions bound every capability reads as missing.
        PermissionProbe probe;
        // The recorder's own view of the screen permission; notDetermined without a recorder.
        std::function<ScreenRecorderControl::PermissionStatus()> recorderPermissionStatus;
        LoginItem loginItem;
        ChooseFolder chooseFolder;
        // Opens the desktop's settings where the permission is granted; without one nothing opens.
        std::function<void(Permission)> openSettings;
        // Where the desktop asks for the screen itself (a Wayland desktop's portal): shows its dialog, the
        // completion running on the main thread once the answer is published. The screen row's button
        // then reads "Allow" and asks again, also after a refusal, which its note tells.
        std::function<void(std::function<void()> completion)> requestScreenCapture;
        // Why this desktop cannot let the screen be captured at all, in the user's language; none where it
        // can. The screen row then reads "Unavailable" with the reason as its note.
        std::function<std::optional<std::string>()> screenCaptureUnavailableReason;
        ExpectedModalAppHangScope* modalScope = nullptr;
        NotificationCenter* notifications = nullptr;
        MainExecutor* mainExecutor = nullptr;
        RunInBackground runInBackground;
        std::function<std::filesystem::path()> homeDirectory;
        // The file names' preview moment; the system clock without one.
        std::function<Iso8601::Instant()> now;
    };
    // The standard preferences and login item, the toolkit's folder dialog, the process's modal scope,
    // notification centre, executor and worker pool; no probes, no recorder, no settings page (the
    // shell binds those).
    static Services sharedServices();

    explicit GeneralSettingsView(Services = sharedServices(), QWidget* parent = nullptr);

    static const char* identifierWord(Permission);
    static std::string title(Permission);

    const std::filesystem::path& saveDirectory() const { return m_saveDirectory; }
    bool launchAtLogin() const;
    ScreenRecordingPermissionStatus screenRecordingPermissionStatus() const { return m_screenRecording; }
    PermissionDisplayStatus displayStatus(Permission) const;
    SettingsSwitch* launchAtLoginSwitch() const { return m_launchAtLogin; }
    QLabel* saveDirectoryLabel() const { return m_saveDirectoryLabel; }
    QLabel* statusLabel(Permission) const;
    // What the screen row says under its title: a refusal in the desktop's dialog, or why the screen
    // cannot be captured here; hidden otherwise.
    QLabel* screenRecordingNote() const { return m_screenRecordingNote; }
    DSButton* openSettingsButton(Permission) const;
    FilenameSettingsSection* filenameSection() const { return m_filenames; }

    // The folder chooser, as "Change…" runs it.
    void chooseSaveDirectory();

protected:
    void showEvent(QShowEvent*) override;

private:
    struct ProbeResults;
    struct PermissionRow {
        QLabel* status = nullptr;
        DSButton* openSettings = nullptr;
    };

    QWidget* makeGlobalGroup();
    QWidget* makePermissionsGroup();
    void launchAtLoginChanged(bool enabled);
    void readSaveDirectory();
    void showSaveDirectory();
    void refreshPermissions(bool atCreation);
    void applyProbeResults(const ProbeResults&, bool atCreation);
    void showPermission(Permission, PermissionDisplayStatus);
    void showScreenRecordingNote();
    void openSettingsClicked(Permission);

    Services m_services;
    std::filesystem::path m_saveDirectory;
    // The Pictures folder that is missing while screenshots go to the home folder in its place.
    std::optional<std::filesystem::path> m_missingDefault;
    ScreenRecordingPermissionStatus m_screenRecording;
    MicrophonePermissionStatus m_microphone;
    CameraPermissionStatus m_camera;
    AccessibilityPermissionStatus m_accessibility;
    SettingsSwitch* m_launchAtLogin = nullptr;
    QLabel* m_saveDirectoryLabel = nullptr;
    std::array<PermissionRow, 4> m_permissionRows {};
    QLabel* m_screenRecordingNote = nullptr;
    FilenameSettingsSection* m_filenames = nullptr;
    NotificationCenter::Observation m_activation;
};

}
