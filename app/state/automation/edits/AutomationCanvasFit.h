#pragma once

#include "platform/json/EnumRawValues.h"

#include <string_view>

namespace kestrovane {

// How an aspect preset meets the source: `contain` reshapes only the canvas, so the whole picture
// stays visible; `cover` also crops the source to the preset's ratio so the picture fills it.
enum class AutomationAspectFit { contain, cover };

template<>
struct EnumRawValues<AutomationAspectFit> {
    static constexpr std::string_view typeName = "AutomationAspectFit";
    static constexpr RawValueCase<AutomationAspectFit> cases[] = {
        { AutomationAspectFit::contain, "contain" },
        { AutomationAspectFit::cover, "cover" },
    };
};

}
