#pragma once

#include "app/model/recording/CursorKind.h"
#include "platform/json/CodingError.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace kestrovane {

// One sample of the pointer. Positions are normalised to the recorded area (origin top-left) and may
// lie outside 0...1 when the pointer left it; the timestamp is on the recorded source video's time line.
struct CursorSample {
    double timestamp = 0;
    double x = 0;
    double y = 0;
    bool isPressed = false;
    CursorKind kind = CursorKind::pointer;
    // A kind string from a file that no CursorKind matches; kept only to be written back.
    std::optional<std::string> unknownKindRawValue;

    // "timestamp", "x", "y" and "isPressed" are required; an absent "kind" is the pointer, and a kind
    // string we do not know reads as the pointer and is written back as it was.
    static CursorSample decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const CursorSample&, const CodingPath& = {});
    // What decode reads, from a KeyedReader or from a DetachedObjectReader.
    template<typename Reader>
    static CursorSample readMembers(const Reader&);
    // The members encode writes, given to a KeyedWriter or to a StreamedObjectWriter.
    template<typename Writer>
    static void writeMembers(Writer&, const CursorSample&);

    bool operator==(const CursorSample&) const = default;
};

// A pointer position with the button state at that moment.
struct CursorPosition {
    double x = 0;
    double y = 0;
    bool isPressed = false;

    bool operator==(const CursorPosition&) const = default;
};

}
