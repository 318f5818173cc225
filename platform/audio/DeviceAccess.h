#pragma once

#include <filesystem>

namespace kestrovane {

// Whether this process may use a kind of capture device. Linux has no consent prompt: access is what
// the sound server or the device nodes allow.
enum class DeviceAccess { granted, denied, unavailable };

// Granted when the PulseAudio server (PipeWire's included) answers and its default source can be read;
// denied when the server refuses this client; unavailable when no server or source answers.
DeviceAccess probeAudioInputAccess();

// Granted when a V4L2 node ("video<n>") in the folder opens, or when there is none to refuse; denied
// when every node refuses with EACCES or EPERM.
DeviceAccess probeCameraAccess(const std::filesystem::path& deviceFolder = "/dev");

}
