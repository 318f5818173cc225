#pragma once

#include "platform/audio/DeviceAccess.h"

#include <memory>

namespace kestrovane {

// What this computer lets the capture use, read afresh on each call. Linux asks no one for these: the
// answers say whether a capture can work. Each call may block for a moment (a display or sound-server
// connection), so callers run them off the main thread.
class PermissionProbes {
public:
    virtual ~PermissionProbes() = default;

    // The X display opens and offers what the recorder reads the screen with.
    virtual bool screenCapturePreflight() const = 0;
    // What the sound server allows: unavailable when none answers.
    virtual DeviceAccess microphoneAccess() const = 0;
    // Granted when a capture node opens, denied when every one refuses, unavailable when there is none.
    virtual DeviceAccess cameraAccess() const = 0;
    // The display delivers the input events keystroke capture needs (XInput 2, or RECORD where it lacks it).
    virtual bool inputEventsAvailable() const = 0;

    // The probes of this computer.
    static std::shared_ptr<const PermissionProbes> system();
};

}
