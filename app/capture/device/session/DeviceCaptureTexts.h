#pragma once

namespace kestrovane::DeviceCaptureTexts {

// The session's user-facing texts, looked up through the localizer.
inline constexpr const char* deviceUnavailable = "The connected device is no longer available.";
inline constexpr const char* screenUnavailable = "Couldn’t connect to the device’s screen.";
inline constexpr const char* noVideo = "No video is arriving from the device. Unlock it, then unplug the cable and plug it back in.";

}
