#pragma once

#include "platform/json/EnumRawValues.h"

namespace kestrovane {

struct ProjectLook;

// How the content sits on the canvas, as the frame section's segment shows it: bare, inside a drawn
// border, or inside a device mockup.
enum class InspectorFrameType { none, border, mockup };

template<>
struct EnumRawValues<InspectorFrameType> {
    static constexpr std::string_view typeName = "InspectorFrameType";
    static constexpr RawValueCase<InspectorFrameType> cases[] = {
        { InspectorFrameType::none, "none" },
        { InspectorFrameType::border, "border" },
        { InspectorFrameType::mockup, "mockup" },
    };
};

// The type a look implies: a device frame means mockup, even with the border on; else border while
// the border is on; else none.
InspectorFrameType frameType(const ProjectLook&);

// The segment's title key of a type.
std::string_view frameTypeLabelKey(InspectorFrameType);

}
