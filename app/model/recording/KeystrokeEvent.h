#pragma once

#include "platform/json/CodingError.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace kestrovane {

// One recorded key press. The key code is a macOS virtual key code and the modifiers are Carbon
// modifier bits: that is the stored vocabulary of project files, whatever keyboard system recorded it.
struct KeystrokeEvent {
    double timestamp = 0; // on the recorded source video's time line
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0; // Command 0x100, Shift 0x200, Option 0x800, Control 0x1000
    std::string keyLabel;        // the text shown on the key cap

    // "timestamp" and "keyCode" are required, "modifiers" reads as 0 and "keyLabel" as "" when absent;
    // all four are written. The integers must be unsigned 32-bit values.
    static KeystrokeEvent decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const KeystrokeEvent&, const CodingPath& = {});
    // What decode reads, from a KeyedReader or from a DetachedObjectReader.
    template<typename Reader>
    static KeystrokeEvent readMembers(const Reader&);
    // The members encode writes, given to a KeyedWriter or to a StreamedObjectWriter.
    template<typename Writer>
    static void writeMembers(Writer&, const KeystrokeEvent&);

    bool operator==(const KeystrokeEvent&) const = default;
};

}
