#include "app/ui/editor/annotations/ScreenshotShapeToolControl.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/tools/AnnotationToolDefaults.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QPainter>
#include <QVBoxLayout>

namespace kestrovane {

namespace {

// The separator between the picker's rows.
class PickerSeparator final : public QWidget {
public:
    explicit PickerSeparator(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), DS::Colors::resolved(DS::Colors::System::separator, 0.45));
    }
};

}

namespace ScreenshotShapeTools {

const std::vector<ScreenshotShapeTool>& allCases()
{
    static const std::vector<ScreenshotShapeTool> cases = [] {
        std::vector<ScreenshotShapeTool> all;
        for (const auto& entry : EnumRawValues<ScreenshotShapeTool>::cases)
            all.push_back(entry.value);
        return all;
    }();
    return cases;
}

std::optional<ScreenshotShapeTool> fromRawValue(std::string_view text)
{
    for (const auto& entry : EnumRawValues<ScreenshotShapeTool>::cases)
        if (entry.rawValue == text)
            return entry.value;
    return std::nullopt;
}

DrawTool drawTool(ScreenshotShapeTool shape)
{
    switch (shape) {
    case ScreenshotShapeTool::rectangle:
        break;
    case ScreenshotShapeTool::roundedRectangle:
        return DrawTool::roundedRectangle;
    case ScreenshotShapeTool::ellipse:
        return DrawTool::ellipse;
    case ScreenshotShapeTool::line:
        return DrawTool::line;
    case ScreenshotShapeTool::highlight:
        return DrawTool::highlight;
    case ScreenshotShapeTool::loupe:
        return DrawTool::loupe;
    }
    return DrawTool::rectangle;
}

std::optional<ScreenshotShapeTool> shape(const std::optional<DrawTool>& tool)
{
    for (const ScreenshotShapeTool candidate : allCases())
        if (tool == drawTool(candidate))
            return candidate;
    return std::nullopt;
}

ScreenshotToolIcon icon(ScreenshotShapeTool shape)
{
    switch (shape) {
    case ScreenshotShapeTool::rectangle:
        break;
    case ScreenshotShapeTool::roundedRectangle:
        return ScreenshotToolIcon::roundedSquare();
    case ScreenshotShapeTool::ellipse:
        return ScreenshotToolIcon::system("circle");
    case ScreenshotShapeTool::line:
        return ScreenshotToolIcon::system("line.diagonal");
    case ScreenshotShapeTool::highlight:
        return ScreenshotToolIcon::system("square.dashed.inset.filled");
    case ScreenshotShapeTool::loupe:
        return ScreenshotToolIcon::system("plus.magnifyingglass");
    }
    return ScreenshotToolIcon::square();
}

}

ScreenshotShapeToolPickerMenu::ScreenshotShapeToolPickerMenu(ScreenshotShapeTool selection, bool supportsLoupe,
    std::function<void(ScreenshotShapeTool)> onSelect, std::vector<ScreenshotShapeTool> standardShapes, QWidget* parent)
    : QWidget(parent)
{
    setObjectName("screenshotDraw_shapePicker");
    setAccessibleName(localizedText("Shape"));
    const auto itemsFor = [&](const std::vector<ScreenshotShapeTool>& shapes) {
        std::vector<QWidget*> row;
        for (const ScreenshotShapeTool shape : shapes) {
            const DrawTool tool = ScreenshotShapeTools::drawTool(shape);
            auto* item = new ScreenshotToolPickerIconButton(ScreenshotShapeTools::icon(shape), QString::fromStdString(accessibilityName(tool)),
                QString::fromStdString("screenshotDraw_tool_" + std::string(rawValue(shape))), shape == selection,
                QString::fromStdString(helpLabel(tool)), [onSelect, shape] { onSelect(shape); });
            m_items.push_back({ shape, item });
            row.push_back(item);
        }
        return row;
    };
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(8, 8, 8, 8);
    stack->setSpacing(8);
    stack->addWidget(toolPickerRow(itemsFor(standardShapes), 0, this));
    stack->addWidget(new PickerSeparator(this));
    std::vector<ScreenshotShapeTool> effects { ScreenshotShapeTool::highlight };
    if (supportsLoupe)
        effects.push_back(ScreenshotShapeTool::loupe);
    stack->addWidget(toolPickerRow(itemsFor(effects), 0, this));
}

void ScreenshotShapeToolPickerMenu::setSelection(ScreenshotShapeTool selection)
{
    for (auto& [shape, item] : m_items)
        item->setSelected(shape == selection);
}

ScreenshotShapeToolControl::ScreenshotShapeToolControl(EditorViewModel& viewModel, LiquidBinding<bool> isPresented, QWidget* parent)
    : ScreenshotVariantToolControl(viewModel, std::move(isPresented), parent)
{
    start();
}

ScreenshotShapeTool ScreenshotShapeToolControl::displayedShape() const
{
    if (const auto active = ScreenshotShapeTools::shape(*editor().activeDrawTool))
        return *active;
    return ScreenshotShapeTools::shape(editor().toolDefaults().lastShapeTool()).value_or(ScreenshotShapeTool::rectangle);
}

ScreenshotSplitToolButton::Configuration ScreenshotShapeToolControl::configuration()
{
    const ScreenshotShapeTool shown = displayedShape();
    const DrawTool tool = ScreenshotShapeTools::drawTool(shown);
    const QString name = QString::fromStdString(accessibilityName(tool));
    return {
        .icon = ScreenshotShapeTools::icon(shown),
        .isSelected = ScreenshotShapeTools::shape(*editor().activeDrawTool).has_value(),
        .isPresented = isPresented(),
        .mainTooltip = helpLabel(tool),
        .menuTooltip = localizedText("Shape").toStdString(),
        .mainAccessibilityLabel = name,
        .mainAccessibilityIdentifier = "screenshotDraw_shapeButton",
        .menuAccessibilityLabel = localizedText("Shape"),
        .menuAccessibilityValue = name,
        .menuAccessibilityIdentifier = "screenshotDraw_shapeMenuButton",
        .spaceActivates = spaceActivates(),
        .onActivate = [this] { editor().annotations().activateAnnotationTool(ScreenshotShapeTools::drawTool(displayedShape())); },
        .onToggleMenu = [this] { togglePresented(); },
    };
}

QWidget* ScreenshotShapeToolControl::makePicker()
{
    m_picker = new ScreenshotShapeToolPickerMenu(displayedShape(), true, [this](ScreenshotShapeTool chosen) {
        choose([this, chosen] { editor().annotations().activateAnnotationTool(ScreenshotShapeTools::drawTool(chosen)); });
    }, { ScreenshotShapeTool::rectangle, ScreenshotShapeTool::roundedRectangle, ScreenshotShapeTool::ellipse, ScreenshotShapeTool::line });
    return m_picker;
}

void ScreenshotShapeToolControl::refreshPicker()
{
    if (m_picker)
        m_picker->setSelection(displayedShape());
}

}
