#pragma once

namespace kestrovane {

class ContrastPreferences;
class DSHaptics;
class MainExecutor;
class MotionPreferences;

// What the kit's value controls use of the application: the haptics throttle, the reduced-motion and
// increased-contrast settings and the main thread's executor (for delays). The application's own
// unless a test gives its own; they must outlive the control.
struct LiquidControlServices {
    DSHaptics* haptics = nullptr;
    const MotionPreferences* motion = nullptr;
    MainExecutor* executor = nullptr;
    const ContrastPreferences* contrast = nullptr;

    DSHaptics& hapticsOrShared() const;
    const MotionPreferences& motionOrShared() const;
    MainExecutor& executorOrShared() const;
    const ContrastPreferences& contrastOrShared() const;
};

}
