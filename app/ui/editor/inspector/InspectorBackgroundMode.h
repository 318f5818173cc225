#pragma once

#include "app/model/look/CanvasBackground.h"
#include "platform/json/EnumRawValues.h"

namespace kestrovane {

struct Project;

// The design tab's three-way view of the canvas background: the background pictures (`preset`), the
// blurred recording (`image`), and the colours (solid, linear and mesh gradients).
enum class InspectorBackgroundMode { image, blur, color };

template<>
struct EnumRawValues<InspectorBackgroundMode> {
    static constexpr std::string_view typeName = "InspectorBackgroundMode";
    static constexpr RawValueCase<InspectorBackgroundMode> cases[] = {
        { InspectorBackgroundMode::image, "image" },
        { InspectorBackgroundMode::blur, "blur" },
        { InspectorBackgroundMode::color, "color" },
    };
};

// The mode a project shows: a screenshot on a solid, fully transparent background shows the pictures.
InspectorBackgroundMode initialBackgroundMode(const Project&);
// The project's mode that choosing a mode writes.
CanvasBackgroundMode canvasBackgroundMode(InspectorBackgroundMode);
// Whether the project's mode is one of the colour modes.
bool isColorBackgroundMode(CanvasBackgroundMode);

}
