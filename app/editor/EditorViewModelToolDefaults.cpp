#include "app/editor/EditorViewModel.h"

#include "app/model/coding/DefaultsJsonRecord.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/json/CodingError.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

using Slot = AppPreferences::AnnotationColorSlot;

constexpr Slot allSlots[] = { Slot::text, Slot::number, Slot::arrow, Slot::rectangle, Slot::ellipse, Slot::line, Slot::freehand };

// The colour default a tool draws with; tools without one (selection, crop, text recognition, mosaic,
// spotlight, loupe) have none.
std::optional<Slot> colorSlot(std::optional<DrawTool> tool)
{
    if (!tool)
        return std::nullopt;
    switch (*tool) {
    case DrawTool::text:
        return Slot::text;
    case DrawTool::number:
        return Slot::number;
    case DrawTool::arrow:
        return Slot::arrow;
    case DrawTool::rectangle:
    case DrawTool::roundedRectangle:
        return Slot::rectangle;
    case DrawTool::ellipse:
        return Slot::ellipse;
    case DrawTool::line:
        return Slot::line;
    case DrawTool::freehand:
        return Slot::freehand;
    default:
        return std::nullopt;
    }
}

std::optional<RGBAColor> storedColor(const DefaultsReading& defaults, Slot slot)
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

PublishedProperty<RGBAColor>& EditorViewModel::colorProperty(Slot slot)
{
    return const_cast<PublishedProperty<RGBAColor>&>(std::as_const(*this).colorProperty(slot));
}

const PublishedProperty<RGBAColor>& EditorViewModel::colorProperty(Slot slot) const
{
    switch (slot) {
    case Slot::text:
        return textColor;
    case Slot::number:
        return numberColor;
    case Slot::arrow:
        return arrowColor;
    case Slot::rectangle:
        return rectangleColor;
    case Slot::ellipse:
        return ellipseColor;
    case Slot::line:
        return lineColor;
    case Slot::freehand:
        return freehandColor;
    }
    return arrowColor;
}

// Only the stroked shapes have a width of their own; text and number markers are sized instead.
PublishedProperty<double>* EditorViewModel::lineWidthProperty()
{
    return const_cast<PublishedProperty<double>*>(std::as_const(*this).lineWidthProperty());
}

const PublishedProperty<double>* EditorViewModel::lineWidthProperty() const
{
    if (!activeDrawTool.get())
        return nullptr;
    switch (**activeDrawTool) {
    case DrawTool::arrow:
        return &arrowLineWidth;
    case DrawTool::rectangle:
    case DrawTool::roundedRectangle:
        return &rectangleLineWidth;
    case DrawTool::ellipse:
        return &ellipseLineWidth;
    case DrawTool::line:
        return &lineLineWidth;
    case DrawTool::freehand:
        return &freehandLineWidth;
    default:
        return nullptr;
    }
}

RGBAColor EditorViewModel::annotationColor() const
{
    const auto slot = colorSlot(activeDrawTool.get());
    return slot ? colorProperty(*slot).get() : arrowColor.get();
}

void EditorViewModel::setAnnotationColor(const RGBAColor& color)
{
    if (const auto slot = colorSlot(activeDrawTool.get()))
        colorProperty(*slot).set(color);
}

double EditorViewModel::annotationLineWidth() const
{
    const auto* property = lineWidthProperty();
    return property ? property->get() : arrowLineWidth.get();
}

void EditorViewModel::setAnnotationLineWidth(double width)
{
    if (auto* property = lineWidthProperty())
        property->set(width);
}

std::map<Slot, RGBAColor> EditorViewModel::annotationColorsBySlot() const
{
    std::map<Slot, RGBAColor> colors;
    for (auto slot : allSlots)
        colors.emplace(slot, colorProperty(slot).get());
    return colors;
}

void EditorViewModel::restoreStoredAnnotationColors(const DefaultsReading& defaults)
{
    for (auto slot : allSlots)
        colorProperty(slot).set(storedColor(defaults, slot).value_or(defaultAnnotationColor));
}

void EditorViewModel::persistStoredAnnotationColors(const std::map<Slot, RGBAColor>& changedFrom)
{
    for (auto slot : allSlots) {
        const RGBAColor current = colorProperty(slot).get();
        const auto previous = changedFrom.find(slot);
        if (previous != changedFrom.end() && previous->second == current)
            continue;
        // A colour that cannot be written (not finite) is left out; the others are still saved.
        DefaultsJsonRecord::write(*m_services.userDefaults, std::string(AppPreferences::annotationColorKey(slot)),
            [&] { return RGBAColor::encode(current); },
            [slot](const DefaultsReading& defaults) { return storedColor(defaults, slot).has_value(); });
    }
}

void EditorViewModel::activeDrawToolDidChange()
{
    if (activeDrawTool.get() && isShapeTool(**activeDrawTool))
        lastShapeTool = **activeDrawTool;
}

void EditorViewModel::defaultVideoAnnotationEntranceDidChange(VideoAnnotationTiming::Entrance old)
{
    if (usesSavedPreferences && *defaultVideoAnnotationEntrance != old)
        AppPreferences::setVideoAnnotationEntrance(*defaultVideoAnnotationEntrance, *m_services.userDefaults);
}

}
