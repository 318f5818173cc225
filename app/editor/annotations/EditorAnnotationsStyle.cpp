#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/core/EditorCore.h"

#include "app/editor/core/EditorLogs.h"
#include "app/editor/tools/AnnotationToolDefaults.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

#include <cmath>

namespace kestrovane {

namespace {

std::string styleActionName() { return Localizer::shared().localizedString("Style"); }

}

RGBAColor EditorAnnotations::annotationColor() const { return m_host.toolDefaults().annotationColor(m_host.activeDrawTool()); }

void EditorAnnotations::setAnnotationColor(const RGBAColor& color) { m_host.toolDefaults().setAnnotationColor(color, m_host.activeDrawTool()); }

double EditorAnnotations::annotationLineWidth() const { return m_host.toolDefaults().annotationLineWidth(m_host.activeDrawTool()); }

void EditorAnnotations::setAnnotationLineWidth(double width) { m_host.toolDefaults().setAnnotationLineWidth(width, m_host.activeDrawTool()); }

// A drawing tool with a style of its own edits the selection only when the selection is of its kind:
// with the arrow tool in hand and a rectangle selected, the controls set up the next arrow.
std::optional<AnnotationStyleSource> EditorAnnotations::annotationStyleSource(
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

std::optional<AnnotationStyleSource> EditorAnnotations::currentAnnotationStyleSource() const
{
    return annotationStyleSource(m_host.activeDrawTool(), selectedAnnotation());
}

std::optional<Annotation> EditorAnnotations::styledSelection() const
{
    auto selected = selectedAnnotation();
    const auto source = annotationStyleSource(m_host.activeDrawTool(), selected);
    return source && source->isSelection() ? selected : std::nullopt;
}

RGBAColor EditorAnnotations::effectiveAnnotationColor() const
{
    if (const auto chipColor = selectedVideoAnnotationChipColor())
        return *chipColor;
    const auto selected = selectedAnnotation();
    const auto source = annotationStyleSource(m_host.activeDrawTool(), selected);
    if (!source)
        return annotationColor();
    if (const auto tool = source->defaultsTool())
        return m_host.toolDefaults().defaultAnnotationColor(*tool);
    return selected->color;
}

// The kind the controls act on: the tool whose defaults they edit, or the tool of the selected kind.
std::optional<DrawTool> EditorAnnotations::effectiveAnnotationStyleTool() const
{
    const auto selected = selectedAnnotation();
    const auto source = annotationStyleSource(m_host.activeDrawTool(), selected);
    if (!source)
        return std::nullopt;
    return source->isSelection() ? drawTool(*selected) : source->defaultsTool();
}

bool EditorAnnotations::effectiveAnnotationIsText() const { return effectiveAnnotationStyleTool() == DrawTool::text; }

bool EditorAnnotations::effectiveAnnotationIsNumber() const { return effectiveAnnotationStyleTool() == DrawTool::number; }

bool EditorAnnotations::effectiveAnnotationTextBackground() const
{
    const auto selected = styledSelection();
    return selected ? selected->textBackground : *m_host.toolDefaults().annotationTextBackground();
}

double EditorAnnotations::effectiveAnnotationSizeRatio() const
{
    const auto selected = selectedAnnotation();
    const auto source = annotationStyleSource(m_host.activeDrawTool(), selected);
    if (!source)
        return annotationLineWidth();
    if (const auto tool = source->defaultsTool())
        return m_host.toolDefaults().defaultAnnotationSizeRatio(*tool);
    if (const auto* number = std::get_if<Annotation::Number>(&selected->kind))
        return number->size;
    if (const auto* text = std::get_if<Annotation::Text>(&selected->kind))
        return text->fontSize;
    return selected->lineWidth;
}

// On the selection the change is a live edit, and the tool of the annotation's kind remembers the
// colour for the next one; tools without a colour of their own (spotlight, loupe, mosaic) ignore it.
void EditorAnnotations::setEffectiveAnnotationColor(const RGBAColor& color)
{
    if (selectedVideoAnnotationChipColor()) {
        setVideoAnnotationColor(color, selectedVideoAnnotationChipMembers());
        return;
    }
    if (const auto selected = styledSelection()) {
        Annotation changed = *selected;
        changed.color = color;
        replaceAnnotationSilently(changed);
        m_host.toolDefaults().setDefaultAnnotationColor(color, drawTool(*selected));
        scheduleEditCommit();
        return;
    }
    // With no source the active tool has no colour of its own, so nothing changes and the burst files
    // nothing.
    m_core.recordSnapshotUndo(EditorSnapshotUndoKey::annotationDefaults, styleActionName(), [&] {
        if (const auto now = currentAnnotationStyleSource(); now && now->defaultsTool())
            m_host.toolDefaults().setDefaultAnnotationColor(color, *now->defaultsTool());
        else
            setAnnotationColor(color);
    });
}

// Only text is drawn on a plate; the flag of another selected kind is the default's alone.
void EditorAnnotations::setEffectiveAnnotationTextBackground(bool textBackground)
{
    if (const auto selected = styledSelection()) {
        m_host.toolDefaults().annotationTextBackground().set(textBackground);
        if (!std::holds_alternative<Annotation::Text>(selected->kind))
            return;
        Annotation changed = *selected;
        changed.textBackground = textBackground;
        replaceAnnotationSilently(changed);
        scheduleEditCommit();
        return;
    }
    m_core.recordSnapshotUndo(EditorSnapshotUndoKey::annotationDefaults, styleActionName(),
        [&] { m_host.toolDefaults().annotationTextBackground().set(textBackground); });
}

// A number's size is its badge, a text's its font, any other kind's its stroke width. A size that is
// not finite would reach the project or the next annotation drawn, so it is refused outright.
void EditorAnnotations::setEffectiveAnnotationSize(double size)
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
        m_host.toolDefaults().setDefaultAnnotationSizeRatio(size, drawTool(*selected));
        scheduleEditCommit();
        return;
    }
    m_core.recordSnapshotUndo(EditorSnapshotUndoKey::annotationDefaults, styleActionName(), [&] {
        if (const auto now = currentAnnotationStyleSource(); now && now->defaultsTool())
            m_host.toolDefaults().setDefaultAnnotationSizeRatio(size, *now->defaultsTool());
        else
            setAnnotationLineWidth(size);
    });
}

}
