#include "app/editor/tools/AnnotationToolDefaults.h"

#include "app/model/coding/DefaultsJsonRecord.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/json/CodingError.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace kestrovane {

namespace {

using ColorSlot = AnnotationToolDefaults::ColorSlot;

constexpr ColorSlot allSlots[] = { ColorSlot::text, ColorSlot::number, ColorSlot::arrow, ColorSlot::rectangle, ColorSlot::ellipse,
    ColorSlot::line, ColorSlot::freehand };

// The colour default a tool draws with; tools without one (selection, crop, text recognition, mosaic,
// spotlight, loupe) have none.
std::optional<ColorSlot> colorSlot(std::optional<DrawTool> tool)
{
    if (!tool)
        return std::nullopt;
    switch (*tool) {
    case DrawTool::text:
        return ColorSlot::text;
    case DrawTool::number:
        return ColorSlot::number;
    case DrawTool::arrow:
        return ColorSlot::arrow;
    case DrawTool::rectangle:
    case DrawTool::roundedRectangle:
        return ColorSlot::rectangle;
    case DrawTool::ellipse:
        return ColorSlot::ellipse;
    case DrawTool::line:
        return ColorSlot::line;
    case DrawTool::freehand:
        return ColorSlot::freehand;
    default:
        return std::nullopt;
    }
}

std::optional<RGBAColor> storedColor(const DefaultsReading& defaults, ColorSlot slot)
{
    const auto json = DefaultsJsonRecord::read(defaults, AppPreferences::annotationColorKey(slot));
    if (!json)
        return std::nullopt;
    try {
        return RGBAColor::decode(*json);
    } catch (const CodingError&) {
        return std::nullopt;
    }
}

}

AnnotationToolDefaults::AnnotationToolDefaults(Signal<>& objectWillChange, std::shared_ptr<UserDefaults> preferences)
    : m_preferences(std::move(preferences))
    , m_textColor(objectWillChange, startingAnnotationColor)
    , m_numberColor(objectWillChange, startingAnnotationColor)
    , m_arrowColor(objectWillChange, startingAnnotationColor)
    , m_rectangleColor(objectWillChange, startingAnnotationColor)
    , m_ellipseColor(objectWillChange, startingAnnotationColor)
    , m_lineColor(objectWillChange, startingAnnotationColor)
    , m_freehandColor(objectWillChange, startingAnnotationColor)
    , m_arrowLineWidth(objectWillChange, 0.007)
    , m_rectangleLineWidth(objectWillChange, 0.007)
    , m_ellipseLineWidth(objectWillChange, 0.007)
    , m_lineLineWidth(objectWillChange, 0.007)
    , m_freehandLineWidth(objectWillChange, 0.007)
    , m_annotationFontSize(objectWillChange, 0.05)
    , m_annotationNumberSize(objectWillChange, 0.034)
    , m_annotationTextBackground(objectWillChange, true)
{
}

PublishedProperty<RGBAColor>& AnnotationToolDefaults::colorProperty(ColorSlot slot)
{
    return const_cast<PublishedProperty<RGBAColor>&>(std::as_const(*this).colorProperty(slot));
}

const PublishedProperty<RGBAColor>& AnnotationToolDefaults::colorProperty(ColorSlot slot) const
{
    switch (slot) {
    case ColorSlot::text:
        return m_textColor;
    case ColorSlot::number:
        return m_numberColor;
    case ColorSlot::arrow:
        return m_arrowColor;
    case ColorSlot::rectangle:
        return m_rectangleColor;
    case ColorSlot::ellipse:
        return m_ellipseColor;
    case ColorSlot::line:
        return m_lineColor;
    case ColorSlot::freehand:
        return m_freehandColor;
    }
    return m_arrowColor;
}

PublishedProperty<double>* AnnotationToolDefaults::sizeProperty(std::optional<DrawTool> tool)
{
    return const_cast<PublishedProperty<double>*>(std::as_const(*this).sizeProperty(tool));
}

// The size default a tool draws with: the font size of text, the badge size of numbers, the stroke
// width of the stroked shapes; the other tools have none.
const PublishedProperty<double>* AnnotationToolDefaults::sizeProperty(std::optional<DrawTool> tool) const
{
    if (!tool)
        return nullptr;
    switch (*tool) {
    case DrawTool::text:
        return &m_annotationFontSize;
    case DrawTool::number:
        return &m_annotationNumberSize;
    case DrawTool::arrow:
        return &m_arrowLineWidth;
    case DrawTool::rectangle:
    case DrawTool::roundedRectangle:
        return &m_rectangleLineWidth;
    case DrawTool::ellipse:
        return &m_ellipseLineWidth;
    case DrawTool::line:
        return &m_lineLineWidth;
    case DrawTool::freehand:
        return &m_freehandLineWidth;
    default:
        return nullptr;
    }
}

PublishedProperty<double>* AnnotationToolDefaults::lineWidthProperty(std::optional<DrawTool> activeTool)
{
    return const_cast<PublishedProperty<double>*>(std::as_const(*this).lineWidthProperty(activeTool));
}

// Only the stroked shapes have a width of their own; text and number marks are sized instead.
const PublishedProperty<double>* AnnotationToolDefaults::lineWidthProperty(std::optional<DrawTool> activeTool) const
{
    if (activeTool == DrawTool::text || activeTool == DrawTool::number)
        return nullptr;
    return sizeProperty(activeTool);
}

RGBAColor AnnotationToolDefaults::defaultAnnotationColor(DrawTool tool) const
{
    const auto slot = colorSlot(tool);
    return slot ? colorProperty(*slot).get() : m_arrowColor.get();
}

double AnnotationToolDefaults::defaultAnnotationSizeRatio(DrawTool tool) const
{
    const auto* property = sizeProperty(tool);
    return property ? property->get() : m_arrowLineWidth.get();
}

void AnnotationToolDefaults::setDefaultAnnotationColor(const RGBAColor& color, DrawTool tool)
{
    const auto slot = colorSlot(tool);
    if (!slot)
        return;
    colorProperty(*slot).set(color);
    storeAnnotationColor(*slot);
}

// Sizes live as long as the editor; they are never saved.
void AnnotationToolDefaults::setDefaultAnnotationSizeRatio(double size, DrawTool tool)
{
    if (auto* property = sizeProperty(tool))
        property->set(size);
}

RGBAColor AnnotationToolDefaults::annotationColor(std::optional<DrawTool> activeTool) const
{
    return activeTool ? defaultAnnotationColor(*activeTool) : m_arrowColor.get();
}

void AnnotationToolDefaults::setAnnotationColor(const RGBAColor& color, std::optional<DrawTool> activeTool)
{
    if (const auto slot = colorSlot(activeTool))
        colorProperty(*slot).set(color);
}

double AnnotationToolDefaults::annotationLineWidth(std::optional<DrawTool> activeTool) const
{
    const auto* property = lineWidthProperty(activeTool);
    return property ? property->get() : m_arrowLineWidth.get();
}

void AnnotationToolDefaults::setAnnotationLineWidth(double width, std::optional<DrawTool> activeTool)
{
    if (auto* property = lineWidthProperty(activeTool))
        property->set(width);
}

void AnnotationToolDefaults::noteChosenTool(std::optional<DrawTool> tool)
{
    if (tool && isShapeTool(*tool))
        m_lastShapeTool = *tool;
}

std::map<ColorSlot, RGBAColor> AnnotationToolDefaults::annotationColorsBySlot() const
{
    std::map<ColorSlot, RGBAColor> colors;
    for (auto slot : allSlots)
        colors.emplace(slot, colorProperty(slot).get());
    return colors;
}

// Every slot is assigned, so a value that cannot be read resets that colour to the starting red.
// Reading removes nothing: a value this release cannot read stays for the one that wrote it.
void AnnotationToolDefaults::restoreStoredAnnotationColors(const DefaultsReading& defaults)
{
    for (auto slot : allSlots)
        colorProperty(slot).set(storedColor(defaults, slot).value_or(startingAnnotationColor));
}

void AnnotationToolDefaults::persistStoredAnnotationColors(const std::map<ColorSlot, RGBAColor>& changedFrom)
{
    for (auto slot : allSlots) {
        const auto previous = changedFrom.find(slot);
        if (previous != changedFrom.end() && previous->second == colorProperty(slot).get())
            continue;
        storeAnnotationColor(slot);
    }
}

// A colour that cannot be written (not finite) is left out and logged by the record; the property
// keeps it all the same.
void AnnotationToolDefaults::storeAnnotationColor(ColorSlot slot)
{
    const RGBAColor color = colorProperty(slot).get();
    DefaultsJsonRecord::write(*m_preferences, std::string(AppPreferences::annotationColorKey(slot)),
        [&] { return RGBAColor::encode(color); },
        [slot](const DefaultsReading& defaults) { return storedColor(defaults, slot).has_value(); });
}

}
