#include "app/editor/tools/DrawTool.h"

#include <iterator>
#include <string_view>
#include <variant>

namespace kestrovane {

namespace {

// The English texts double as the keys of the string table.
struct DrawToolTexts {
    DrawTool tool;
    std::string_view accessibilityName;
    std::string_view helpLabel;
};

constexpr DrawToolTexts textTable[] = {
    { DrawTool::select, "Select", "Select (V)" },
    { DrawTool::crop, "Crop", "Crop (C)" },
    { DrawTool::ocrText, "Select text", "Select text" },
    { DrawTool::mosaic, "Mosaic", "Mosaic (M)" },
    { DrawTool::text, "Text", "Text (T): click on the canvas, type, then press Return." },
    { DrawTool::arrow, "Arrow", "Arrow (A)" },
    { DrawTool::rectangle, "Rectangle", "Rectangle (R)" },
    { DrawTool::roundedRectangle, "Rounded Rectangle", "Rounded Rectangle" },
    { DrawTool::ellipse, "Circle", "Circle (O)" },
    { DrawTool::line, "Line", "Line (L)" },
    { DrawTool::highlight, "Spotlight", "Spotlight (H)" },
    { DrawTool::loupe, "Loupe", "Loupe" },
    { DrawTool::freehand, "Freehand", "Freehand (P)" },
    { DrawTool::number, "Number", "Number (N)" },
};

const DrawToolTexts& textsOf(DrawTool tool)
{
    for (const auto& entry : textTable) {
        if (entry.tool == tool)
            return entry;
    }
    return textTable[0];
}

}

std::string accessibilityName(DrawTool tool, const Localizer& localizer)
{
    return localizer.localizedString(textsOf(tool).accessibilityName);
}

std::string helpLabel(DrawTool tool, const Localizer& localizer)
{
    return localizer.localizedString(textsOf(tool).helpLabel);
}

bool isShapeTool(DrawTool tool)
{
    switch (tool) {
    case DrawTool::rectangle:
    case DrawTool::roundedRectangle:
    case DrawTool::ellipse:
    case DrawTool::line:
    case DrawTool::highlight:
    case DrawTool::loupe:
        return true;
    default:
        return false;
    }
}

DrawTool drawToolFor(const Annotation::Kind& kind)
{
    // In the order of the kind's alternatives.
    static constexpr DrawTool tools[] = {
        DrawTool::text,
        DrawTool::number,
        DrawTool::arrow,
        DrawTool::rectangle,
        DrawTool::roundedRectangle,
        DrawTool::ellipse,
        DrawTool::line,
        DrawTool::highlight,
        DrawTool::loupe,
        DrawTool::freehand,
        DrawTool::mosaic,
    };
    static_assert(std::size(tools) == std::variant_size_v<Annotation::Kind>);
    return tools[kind.index()];
}

}
