#pragma once

#include "app/editor/tools/DrawTool.h"
#include "app/ui/editor/annotations/ScreenshotToolGlyphs.h"
#include "app/ui/editor/annotations/ScreenshotVariantToolControl.h"
#include "platform/json/EnumRawValues.h"

#include <optional>
#include <string_view>
#include <vector>

namespace kestrovane {

// The six shape tools that share one picker.
enum class ScreenshotShapeTool { rectangle, roundedRectangle, ellipse, line, highlight, loupe };

template<>
struct EnumRawValues<ScreenshotShapeTool> {
    static constexpr std::string_view typeName = "ScreenshotShapeTool";
    static constexpr RawValueCase<ScreenshotShapeTool> cases[] = {
        { ScreenshotShapeTool::rectangle, "rectangle" },
        { ScreenshotShapeTool::roundedRectangle, "roundedRectangle" },
        { ScreenshotShapeTool::ellipse, "ellipse" },
        { ScreenshotShapeTool::line, "line" },
        { ScreenshotShapeTool::highlight, "highlight" },
        { ScreenshotShapeTool::loupe, "loupe" },
    };
};

namespace ScreenshotShapeTools {

// In picker order.
const std::vector<ScreenshotShapeTool>& allCases();
// None for any other text, a different case included.
std::optional<ScreenshotShapeTool> fromRawValue(std::string_view);
DrawTool drawTool(ScreenshotShapeTool);
std::optional<ScreenshotShapeTool> shape(const std::optional<DrawTool>&);
ScreenshotToolIcon icon(ScreenshotShapeTool);

}

// The shapes in two rows: rectangle, rounded rectangle, circle and line; then the effects (spotlight,
// and the loupe where offered) from the leading edge.
class ScreenshotShapeToolPickerMenu final : public QWidget {
public:
    ScreenshotShapeToolPickerMenu(ScreenshotShapeTool selection, bool supportsLoupe, std::function<void(ScreenshotShapeTool)> onSelect,
        std::vector<ScreenshotShapeTool> standardShapes, QWidget* parent = nullptr);

    void setSelection(ScreenshotShapeTool);
    const std::vector<std::pair<ScreenshotShapeTool, ScreenshotToolPickerIconButton*>>& items() const { return m_items; }

private:
    std::vector<std::pair<ScreenshotShapeTool, ScreenshotToolPickerIconButton*>> m_items;
};

// The shapes in the tool row: the main half shows and arms the active shape, else the last one used,
// else the rectangle; the chevron opens the shape picker.
class ScreenshotShapeToolControl final : public ScreenshotVariantToolControl {
public:
    ScreenshotShapeToolControl(EditorViewModel&, LiquidBinding<bool> isPresented, QWidget* parent = nullptr);

    ScreenshotShapeTool displayedShape() const;
    ScreenshotShapeToolPickerMenu* picker() const { return m_picker; }

private:
    ScreenshotSplitToolButton::Configuration configuration() override;
    QWidget* makePicker() override;
    void refreshPicker() override;

    QPointer<ScreenshotShapeToolPickerMenu> m_picker;
};

}
