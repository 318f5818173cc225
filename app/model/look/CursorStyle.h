#pragma once

#include "platform/json/EnumRawValues.h"

#include <array>
#include <string>

namespace kestrovane {

// The look in which the recorded cursor is drawn.
enum class CursorStyle {
    none,
    defaultArrow,
    minimal,
    circle,
    crosshair,
    dot,
};

template<>
struct EnumRawValues<CursorStyle> {
    static constexpr std::string_view typeName = "CursorStyle";
    static constexpr RawValueCase<CursorStyle> cases[] = {
        { CursorStyle::none, "none" },
        { CursorStyle::defaultArrow, "default" },
        { CursorStyle::minimal, "minimal" },
        { CursorStyle::circle, "circle" },
        { CursorStyle::crosshair, "crosshair" },
        { CursorStyle::dot, "dot" },
    };
};

// The styles offered for selection. Crosshair and dot are retired: files that hold them still read and
// write them, but they are no longer offered, so they are left out here.
template<>
constexpr auto allCases<CursorStyle>()
{
    return std::array { CursorStyle::none, CursorStyle::defaultArrow, CursorStyle::minimal, CursorStyle::circle };
}

// The style's name as shown to the user, in the current language.
std::string displayName(CursorStyle);

}
