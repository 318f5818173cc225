#pragma once

#include "app/capture/audio/MicrophoneInputDevice.h"
#include "app/ui/home/DeviceCaptureTileState.h"
#include "platform/geometry/Rect.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestrovane {

// Everything the toolbar's pills show and do, as the home view hands it to them on every update: the
// values, then the actions, in the pills' own order. The pills keep no capture state of their own.
struct HomeToolbarPillsInputs {
    bool isScreenshotMode = true;
    bool supportsMicrophoneCapture = true;
    bool capturesSystemAudio = false;
    bool capturesMicrophone = false;
    int recordingStartDelaySeconds = 0;
    int screenshotStartDelaySeconds = 0;
    bool isLoadingContent = false;
    bool isCaptureStartPending = false;
    std::function<void()> onSelectScreenshotMode;
    std::function<void()> onSelectVideoMode;
    std::function<void()> onSelectDisplay;
    // The Screen tile's frame in global bottom-left points.
    std::function<void(const Rect&)> onDisplayButtonFrameChange;
    std::function<void()> onSelectWindow;
    std::function<void()> onSelectArea;
    DeviceCaptureTileState::Prepare onPrepareDeviceCapture;
    DeviceCaptureTileState::Start onStartDeviceCapture;
    bool isDeviceCaptureBusy = false;
    std::function<void()> onCloseToolbar;
    std::function<void()> onToggleSystemAudio;
    std::function<void()> onToggleMicrophone;
    std::function<void(std::int64_t seconds)> onSelectRecordingStartDelay;
    std::function<void(std::int64_t seconds)> onSelectScreenshotStartDelay;
    bool betaUpdateAvailable = false;
    std::function<void()> onCheckForUpdates;
    // Asked each time the microphone menu is built.
    std::function<std::vector<MicrophoneInputDevice>()> microphoneDevices;
    std::string selectedMicrophoneDeviceID;
    std::function<void(const std::string& deviceUniqueID)> onSelectMicrophoneDevice;
};

}
