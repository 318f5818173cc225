#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace kestrovane {

// The countdown shown before a delayed screenshot.
class ScreenshotCountdown {
public:
    virtual ~ScreenshotCountdown() = default;

    // Shows the countdown on the display (the main one without) and answers, once, on the main
    // thread: true when it ran out, false when cancelled.
    virtual void run(int seconds, std::optional<std::uint32_t> displayID, std::function<void(bool ranOut)>) = 0;
    // Cancels a running countdown; nothing without one.
    virtual void cancel() = 0;
};

}
