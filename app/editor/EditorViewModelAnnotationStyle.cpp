#include "app/editor/EditorViewModel.h"

#include "app/model/coding/DefaultsJsonRecord.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/json/CodingError.h"
#include "app/editor/EditorLogs.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

#include <cmath>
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

std::string styleActionName() { return Localizer::shared().localizedString("Style"); }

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

PublishedProperty<double>* EditorViewModel::sizeProperty(std::optional<DrawTool> tool)
{
    return const_cast<PublishedProperty<double>*>(std::as_const(*this).sizeProperty(tool));
}

// The size default a tool draws with: the font size of text, the badge size of numbers, the stroke
// width of the stroked shapes; the other tools have none.
const PublishedProperty<double>* EditorViewModel::sizeProperty(std::optional<DrawTool> tool) const
{
    if (!tool)
        return nullptr;
    switch (*tool) {
    case DrawTool::text:
        return &annotationFontSize;
    case DrawTool::number:
        return &annotationNumberSize;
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

PublishedProperty<double>* EditorViewModel::lineWidthProperty()
{
    return const_cast<PublishedProperty<double>*>(std::as_const(*this).lineWidthProperty());
}

// Only the stroked shapes have a width of their own; text and number marks are sized instead.
const PublishedProperty<double>* EditorViewModel::lineWidthProperty() const
{
    const auto tool = activeDrawTool.get();
    if (tool == DrawTool::text || tool == DrawTool::number)
        return nullptr;
    return sizeProperty(tool);
}

RGBAColor EditorViewModel::defaultAnnotationColor(DrawTool tool) const
{
    const auto slot = colorSlot(tool);
    return slot ? colorProperty(*slot).get() : arrowColor.get();
}

double EditorViewModel::defaultAnnotationSizeRatio(DrawTool tool) const
{
    const auto* property = sizeProperty(tool);
    return property ? property->get() : arrowLineWidth.get();
}

void EditorViewModel::setDefaultAnnotationColor(const RGBAColor& color, DrawTool tool)
{
    const auto slot = colorSlot(tool);
    if (!slot)
        return;
    colorProperty(*slot).set(color);
    storeAnnotationColor(*slot);
}

// Sizes live as long as the editor; they are never saved.
void EditorViewModel::setDefaultAnnotationSizeRatio(double size, DrawTool tool)
{
    if (auto* property = sizeProperty(tool))
        property->set(size);
}

RGBAColor EditorViewModel::annotationColor() const
{
    const auto tool = activeDrawTool.get();
    return tool ? defaultAnnotationColor(*tool) : arrowColor.get();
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

// Every slot is assigned, so a value that cannot be read resets that colour to the starting red.
// Reading removes nothing: a value this release cannot read stays for the one that wrote it.
void EditorViewModel::restoreStoredAnnotationColors(const DefaultsReading& defaults)
{
    for (auto slot : allSlots)
        colorProperty(slot).set(storedColor(defaults, slot).value_or(startingAnnotationColor));
}

void EditorViewModel::persistStoredAnnotationColors(const std::map<Slot, RGBAColor>& changedFrom)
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
void EditorViewModel::storeAnnotationColor(Slot slot)
{
    const RGBAColor color = colorProperty(slot).get();
    DefaultsJsonRecord::write(*m_services.userDefaults, std::string(AppPreferences::annotationColorKey(slot)),
        [&] { return RGBAColor::encode(color); },
        [slot](const DefaultsReading& defaults) { return storedColor(defaults, slot).has_value(); });
}

// A drawing tool with a style of its own edits the selection only when the selection is of its kind:
// with the arrow tool in hand and a rectangle selected, the controls set up the next arrow.
std::optional<AnnotationStyleSource> EditorViewModel::annotationStyleSource(
    std::optional<DrawTool> activeTool, const std::optional<Annotation>& selectedAnnotation)
{
    const auto selectionIfAny = [&]() -> std::optional<AnnotationStyleSource> {
        return selectedAnnotation ? std::optional(AnnotationStyleSource::selection()) : std::nullopt;
    };
    if (!activeTool)
        return selectionIfAny();
    switch (*activeTool) {
    case DrawTool::text:
    case DrawTool::arrow:
    case DrawTool::rectangle:
    case DrawTool::roundedRectangle:
    case DrawTool::ellipse:
    case DrawTool::line:
    case DrawTool::freehand:
    case DrawTool::number:
        if (selectedAnnotation && drawTool(*selectedAnnotation) == *activeTool)
            return AnnotationStyleSource::selection();
        return AnnotationStyleSource::tool(*activeTool);
    case DrawTool::select:
    case DrawTool::crop:
    case DrawTool::ocrText:
        return selectionIfAny();
    case DrawTool::mosaic:
    case DrawTool::highlight:
    case DrawTool::loupe:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<AnnotationStyleSource> EditorViewModel::currentAnnotationStyleSource() const
{
    return annotationStyleSource(activeDrawTool.get(), selectedAnnotation());
}

std::optional<Annotation> EditorViewModel::styledSelection() const
{
    auto selected = selectedAnnotation();
    const auto source = annotationStyleSource(activeDrawTool.get(), selected);
    return source && source->isSelection() ? selected : std::nullopt;
}

RGBAColor EditorViewModel::effectiveAnnotationColor() const
{
    if (const auto chipColor = selectedVideoAnnotationChipColor())
        return *chipColor;
    const auto selected = selectedAnnotation();
    const auto source = annotationStyleSource(activeDrawTool.get(), selected);
    if (!source)
        return annotationColor();
    if (const auto tool = source->defaultsTool())
        return defaultAnnotationColor(*tool);
    return selected->color;
}

// The kind the controls act on: the tool whose defaults they edit, or the tool of the selected kind.
std::optional<DrawTool> EditorViewModel::effectiveAnnotationStyleTool() const
{
    const auto selected = selectedAnnotation();
    const auto source = annotationStyleSource(activeDrawTool.get(), selected);
    if (!source)
        return std::nullopt;
    return source->isSelection() ? drawTool(*selected) : source->defaultsTool();
}

bool EditorViewModel::effectiveAnnotationIsText() const { return effectiveAnnotationStyleTool() == DrawTool::text; }

bool EditorViewModel::effectiveAnnotationIsNumber() const { return effectiveAnnotationStyleTool() == DrawTool::number; }

bool EditorViewModel::effectiveAnnotationTextBackground() const
{
    const auto selected = styledSelection();
    return selected ? selected->textBackground : *annotationTextBackground;
}

double EditorViewModel::effectiveAnnotationSizeRatio() const
{
    const auto selected = selectedAnnotation();
    const auto source = annotationStyleSource(activeDrawTool.get(), selected);
    if (!source)
        return annotationLineWidth();
    if (const auto tool = source->defaultsTool())
        return defaultAnnotationSizeRatio(*tool);
    if (const auto* number = std::get_if<Annotation::Number>(&selected->kind))
        return number->size;
    if (const auto* text = std::get_if<Annotation::Text>(&selected->kind))
        return text->fontSize;
    return selected->lineWidth;
}

// On the selection the change is a live edit, and the tool of the annotation's kind remembers the
// colour for the next one; tools without a colour of their own (spotlight, loupe, mosaic) ignore it.
void EditorViewModel::setEffectiveAnnotationColor(const RGBAColor& color)
{
    if (selectedVideoAnnotationChipColor()) {
        setVideoAnnotationColor(color, selectedVideoAnnotationChipMembers());
        return;
    }
    if (const auto selected = styledSelection()) {
        Annotation changed = *selected;
        changed.color = color;
        replaceAnnotationSilently(changed);
        setDefaultAnnotationColor(color, drawTool(*selected));
        scheduleEditCommit();
        return;
    }
    // With no source the active tool has no colour of its own, so nothing changes and the burst files
    // nothing.
    recordSnapshotUndo(EditorSnapshotUndoKey::annotationDefaults, styleActionName(), [&] {
        if (const auto now = currentAnnotationStyleSource(); now && now->defaultsTool())
            setDefaultAnnotationColor(color, *now->defaultsTool());
        else
            setAnnotationColor(color);
    });
}

// Only text is drawn on a plate; the flag of another selected kind is the default's alone.
void EditorViewModel::setEffectiveAnnotationTextBackground(bool textBackground)
{
    if (const auto selected = styledSelection()) {
        annotationTextBackground.set(textBackground);
        if (!std::holds_alternative<Annotation::Text>(selected->kind))
            return;
        Annotation changed = *selected;
        changed.textBackground = textBackground;
        replaceAnnotationSilently(changed);
        scheduleEditCommit();
        return;
    }
    recordSnapshotUndo(EditorSnapshotUndoKey::annotationDefaults, styleActionName(),
        [&] { annotationTextBackground.set(textBackground); });
}

// A number's size is its badge, a text's its font, any other kind's its stroke width. A size that is
// not finite would reach the project or the next annotation drawn, so it is refused outright.
void EditorViewModel::setEffectiveAnnotationSize(double size)
{
    if (!std::isfinite(size)) {
        EditorLogs::editor().debug("Refused a non-finite annotation size");
        return;
    }
    if (const auto selected = styledSelection()) {
        Annotation changed = *selected;
        if (auto* number = std::get_if<Annotation::Number>(&changed.kind))
            number->size = size;
        else if (auto* text = std::get_if<Annotation::Text>(&changed.kind))
            text->fontSize = size;
        else
            changed.lineWidth = size;
        replaceAnnotationSilently(changed);
        setDefaultAnnotationSizeRatio(size, drawTool(*selected));
        scheduleEditCommit();
        return;
    }
    recordSnapshotUndo(EditorSnapshotUndoKey::annotationDefaults, styleActionName(), [&] {
        if (const auto now = currentAnnotationStyleSource(); now && now->defaultsTool())
            setDefaultAnnotationSizeRatio(size, *now->defaultsTool());
        else
            setAnnotationLineWidth(size);
    });
}

}
