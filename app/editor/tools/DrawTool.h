#pragma once

#include "app/model/annotations/Annotation.h"
#include "platform/text/Localizer.h"

#include <string>

namespace kestrovane {

// The drawing tool the editor has in hand; the editor holds it as an optional, none meaning no tool.
// Compared by case, ordered as declared.
enum class DrawTool {
    select,
    crop,
    ocrText,
    mosaic,
    text,
    arrow,
    rectangle,
    roundedRectangle,
    ellipse,
    line,
    highlight,
    loupe,
    freehand,
    number,
};

// The tool's name as the tool bars, shape pickers, annotation labels and lane chips show it.
// `ellipse` is called "Circle" and `highlight` "Spotlight".
std::string accessibilityName(DrawTool, const Localizer& = Localizer::shared());

// The tool's help text, with its keyboard letter where it has one. A translation table holds it under
// its own English text, not built from the name, so a language may move or drop the letter.
std::string helpLabel(DrawTool, const Localizer& = Localizer::shared());

// Rectangle, rounded rectangle, circle, line, spotlight and loupe: the tools that share one picker and
// that the editor remembers as the last shape used.
bool isShapeTool(DrawTool);

// The tool that draws annotations of this kind: kinds and tools share their names.
DrawTool drawToolFor(const Annotation::Kind&);

}
