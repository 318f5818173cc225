#pragma once

#include "app/capture/audio/MicrophoneInputDevice.h"
#include "app/ui/home/pills/DeviceCaptureTileState.h"
#include "platform/geometry/Rect.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// What the toolbar's pills show, as the home view reads it on every change. Compared as a whole, so a
// change that leaves all of it as it was touches nothing.
struct HomeToolbarPillsValues {
    bool isScreenshotMode = true;
    bool supportsMicrophoneCapture = true;
    bool capturesSystemAudio = false;
    bool capturesMicrophone = false;
    int recordingStartDelaySeconds = 0;
    int screenshotStartDelaySeconds = 0;
    bool isLoadingContent = false;
    bool isCaptureStartPending = false;
    bool isDeviceCaptureBusy = false;
    bool betaUpdateAvailable = false;
    std::string selectedMicrophoneDeviceID;
    // Why no single window can be captured on this desktop, in the user's language: the Window tile is
    // then unavailable and says why. None where windows can be captured.
    std::optional<std::string> windowUnavailableReason;
    // Why nothing can be recorded on this desktop, in the user's language: the Record mode is then
    // unavailable and says why. None where recordings can be made.
    std::optional<std::string> recordingUnavailableReason;
    // Why no screenshot of a screen or an area can be taken on this desktop: the Screen and Area tiles
    // are then unavailable and say why. None where they can be taken.
    std::optional<std::string> screenshotUnavailableReason;

    bool operator==(const HomeToolbarPillsValues&) const = default;
};

// What the toolbar's pills do. The home view makes them once; each reaches the view as it is when it
// runs.
struct HomeToolbarPillsActions {
    std::function<void()> onSelectScreenshotMode;
    std::function<void()> onSelectVideoMode;
    std::function<void()> onSelectDisplay;
    // The Screen tile's frame in global bottom-left points.
    std::function<void(const Rect&)> onDisplayButtonFrameChange;
    std::function<void()> onSelectWindow;
    std::function<void()> onSelectArea;
    DeviceCaptureTileState::Prepare onPrepareDeviceCapture;
    DeviceCaptureTileState::Start onStartDeviceCapture;
    std::function<void()> onCloseToolbar;
    std::function<void()> onToggleSystemAudio;
    std::function<void()> onToggleMicrophone;
    std::function<void(std::int64_t seconds)> onSelectRecordingStartDelay;
    std::function<void(std::int64_t seconds)> onSelectScreenshotStartDelay;
    std::function<void()> onCheckForUpdates;
    // Asked each time the microphone menu is built.
    std::function<std::vector<MicrophoneInputDevice>()> microphoneDevices;
    std::function<void(const std::string& deviceUniqueID)> onSelectMicrophoneDevice;
};

// Everything the toolbar's pills show and do, as the home view hands it to them. The pills keep no
// capture state of their own.
struct HomeToolbarPillsInputs : HomeToolbarPillsValues, HomeToolbarPillsActions {
};

}
