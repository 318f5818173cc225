#pragma once

namespace kestrovane {

// What the recorder asks of its keystroke tracker outside a start or a stop.
class KeystrokeTracking {
public:
    virtual ~KeystrokeTracking() = default;

    // Ends a running tracking and removes its key-event monitors; the keystrokes taken so far stay for
    // the end of the recording. Nothing happens when it is not tracking.
    virtual void stopTracking() = 0;
};

}
