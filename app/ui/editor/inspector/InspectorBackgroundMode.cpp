#include "app/ui/editor/inspector/InspectorBackgroundMode.h"

#include "app/model/project/Project.h"

namespace kestrovane {

InspectorBackgroundMode initialBackgroundMode(const Project& project)
{
    switch (project.look.canvasBackgroundMode) {
    case CanvasBackgroundMode::preset:
        return InspectorBackgroundMode::image;
    case CanvasBackgroundMode::image:
        return InspectorBackgroundMode::blur;
    case CanvasBackgroundMode::gradient:
    case CanvasBackgroundMode::meshGradient:
        return InspectorBackgroundMode::color;
    case CanvasBackgroundMode::solid:
        break;
    }
    const RGBAColor& colour = project.look.canvasBackground;
    const bool clear = colour.r == 0 && colour.g == 0 && colour.b == 0 && colour.a == 0;
    return project.mediaKind == MediaKind::screenshot && clear ? InspectorBackgroundMode::image : InspectorBackgroundMode::color;
}

CanvasBackgroundMode canvasBackgroundMode(InspectorBackgroundMode mode)
{
    switch (mode) {
    case InspectorBackgroundMode::image:
        return CanvasBackgroundMode::preset;
    case InspectorBackgroundMode::blur:
        return CanvasBackgroundMode::image;
    case InspectorBackgroundMode::color:
        break;
    }
    return CanvasBackgroundMode::solid;
}

bool isColorBackgroundMode(CanvasBackgroundMode mode)
{
    return mode == CanvasBackgroundMode::gradient || mode == CanvasBackgroundMode::solid || mode == CanvasBackgroundMode::meshGradient;
}

}
