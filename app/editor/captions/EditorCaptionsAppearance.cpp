#include "app/editor/captions/EditorCaptions.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/captions/TranscriptEditorSession.h"

namespace kestrovane {

namespace {

// The same style, size and colour settings, carrying the stored values this release does not know.
CaptionAppearance carrying(const CaptionAppearance& current, CaptionAppearance next)
{
    next.unknownRawValues = current.unknownRawValues;
    return next;
}

}

void EditorCaptions::applyCaptionAppearance(const CaptionAppearance& next)
{
    const CaptionAppearance before = m_core.project->captionAppearance;
    if (next == before)
        return;
    m_core.updateProject([&](Project& changed) { changed.captionAppearance = next; });
    registerCaptionAppearanceUndo(before, next);
}

void EditorCaptions::writeCaptionAppearance(const CaptionAppearance& next)
{
    m_core.updateProject([&](Project& changed) { changed.captionAppearance = next; });
}

// Choosing a style, the current one included, resets a custom text colour to the style's own.
void EditorCaptions::setCaptionStyle(CaptionAppearance::Style style)
{
    if (!finishCaptionInput())
        return;
    const CaptionAppearance& current = m_core.project->captionAppearance;
    CaptionAppearance next(style, current.scale(), std::nullopt);
    if (style == current.style())
        next = carrying(current, next);
    applyCaptionAppearance(next);
}

// During a live edit the size goes straight into the project; the edit's end files one step.
void EditorCaptions::setCaptionScale(double scale)
{
    const CaptionAppearance& current = m_core.project->captionAppearance;
    const CaptionAppearance next = carrying(current, CaptionAppearance(current.style(), scale, current.textColor()));
    if (next == current)
        return;
    if (m_session->captionAppearanceBeforeEdit) {
        writeCaptionAppearance(next);
        return;
    }
    if (!finishCaptionInput())
        return;
    applyCaptionAppearance(next);
}

// A continuous pick opens a live edit, or joins the one open; a final pick is a step of its own.
void EditorCaptions::setCaptionTextColor(const std::optional<RGBAColor>& color, bool isContinuous)
{
    const CaptionAppearance& current = m_core.project->captionAppearance;
    const CaptionAppearance next = carrying(current, CaptionAppearance(current.style(), current.scale(), color));
    if (next == current)
        return;
    if (!isContinuous) {
        if (finishCaptionInput())
            applyCaptionAppearance(next);
        return;
    }
    auto& session = (*m_session);
    if (!session.captionAppearanceBeforeEdit) {
        if (!finishCaptionInput())
            return;
        session.captionAppearanceBeforeEdit = m_core.project->captionAppearance;
    }
    writeCaptionAppearance(next);
}

void EditorCaptions::setCaptionAppearanceEditing(bool editing)
{
    if (!editing) {
        finishCaptionAppearanceEditing();
        return;
    }
    // The gate files an earlier live edit as its own step.
    if (!finishCaptionInput())
        return;
    m_session->captionAppearanceBeforeEdit = m_core.project->captionAppearance;
}

}
