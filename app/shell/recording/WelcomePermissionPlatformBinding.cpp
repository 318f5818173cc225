#include "app/shell/recording/WelcomePermissionPlatformBinding.h"

#include "app/capture/ScreenRecorder.h"
#include "app/shell/desktop/PermissionHelpOpener.h"
#include "app/shell/recording/ScreenRecorderReadings.h"

namespace kestrovane {

WelcomePermissionRequests::Platform welcomePermissionPlatform(const std::shared_ptr<ScreenRecorder>& recorder,
    std::function<void(std::string_view path)> openSystemSettings, PermissionProbe probe)
{
    if (!openSystemSettings) {
        openSystemSettings = [opener = std::make_shared<const PermissionHelpOpener>()](std::string_view path) { opener->open(path); };
    }
    const std::weak_ptr<ScreenRecorder> weak = recorder;
    return {
        .probe = std::move(probe),
        .recorderPermissionStatus =
            [weak] {
                const auto held = weak.lock();
                return held ? ScreenRecorderReadings::permissionStatus(held->permissionStatus.get())
                            : ScreenRecorderControl::PermissionStatus::notDetermined;
            },
        .observeRecorderPermissionStatus = [weak](std::function<void(ScreenRecorderControl::PermissionStatus)> slot) -> Connection {
            const auto held = weak.lock();
            if (!held)
                return {};
            return held->permissionStatus.changes().connect(
                [slot = std::move(slot)](const ScreenCapturePermissionStatus& status) { slot(ScreenRecorderReadings::permissionStatus(status)); });
        },
        .refreshRecorderPermissionStatus =
            [weak](std::function<void()> completion) {
                if (const auto held = weak.lock())
                    held->captureAccess().refreshPermissionStatus(std::move(completion));
                else
                    completion();
            },
        .openSystemSettings = std::move(openSystemSettings),
        .requestScreenCapture = recorder && recorder->captureAccess().asksTheDesktop()
            ? std::function<void(std::function<void()>)>([weak](std::function<void()> completion) {
                  if (const auto held = weak.lock())
                      held->captureAccess().requestScreenCapture(std::move(completion));
                  else
                      completion();
              })
            : std::function<void(std::function<void()>)>(),
        .screenCaptureUnavailableReason = [weak]() -> std::optional<std::string> {
            const auto held = weak.lock();
            return held ? held->screenCaptureUnavailableNotice.get() : std::nullopt;
        },
    };
}

}
