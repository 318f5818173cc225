#pragma once

#include <cstdint>
#include <string>

namespace kestrovane::RecordingInputSidecar {

// A key press as the recording's input sidecar holds it, timed by the host clock until it is mapped
// onto the video's time line.
struct Keystroke {
    double hostTimeSeconds = 0;
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;
    std::string keyLabel;

    bool operator==(const Keystroke&) const = default;
};

}
