#pragma once

#include <cstdint>
#include <string>

namespace kestrovane {

// One recorded key press. The key code is a macOS virtual key code and the modifiers are Carbon
// modifier bits: that is the stored vocabulary of project files, whatever keyboard system recorded it.
struct KeystrokeEvent {
    double timestamp = 0; // on the recorded source video's time line
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0; // Command 0x100, Shift 0x200, Option 0x800, Control 0x1000
    std::string keyLabel;        // the text shown on the key cap

    bool operator==(const KeystrokeEvent&) const = default;
};

}
