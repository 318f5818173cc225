#pragma once

#include "platform/json/EnumRawValues.h"

namespace kestrovane {

// The cursor the system showed at a sample: the arrow (or any non-text cursor) or the text cursor.
enum class CursorKind {
    pointer,
    text,
};

template<>
struct EnumRawValues<CursorKind> {
    static constexpr std::string_view typeName = "CursorKind";
    static constexpr RawValueCase<CursorKind> cases[] = {
        { CursorKind::pointer, "pointer" },
        { CursorKind::text, "text" },
    };
};

}
