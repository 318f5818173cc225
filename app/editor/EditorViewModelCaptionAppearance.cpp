#include "app/editor/EditorViewModel.h"

#include "app/editor/TranscriptEditorSession.h"

namespace kestrovane {

namespace {

// The same style, size and colour settings, carrying the stored values this release does not know.
CaptionAppearance carrying(const CaptionAppearance& current, CaptionAppearance next)
{
    next.unknownRawValues = current.unknownRawValues;
    return next;
}

}

void EditorViewModel::applyCaptionAppearance(const CaptionAppearance& next)
{
    const CaptionAppearance before = project->captionAppearance;
    if (next == before)
        return;
    updateProject([&](Project& changed) { changed.captionAppearance = next; });
    registerCaptionAppearanceUndo(before, next);
}

void EditorViewModel::writeCaptionAppearance(const CaptionAppearance& next)
{
    updateProject([&](Project& changed) { changed.captionAppearance = next; });
}

// Choosing a style, the current one included, resets a custom text colour to the style's own.
void EditorViewModel::setCaptionStyle(CaptionAppearance::Style style)
{
    if (!finishCaptionInput())
        return;
    const CaptionAppearance& current = project->captionAppearance;
    CaptionAppearance next(style, current.scale(), std::nullopt);
    if (style == current.style())
        next = carrying(current, next);
    applyCaptionAppearance(next);
}

// During a live edit the size goes straight into the project; the edit's end files one step.
void EditorViewModel::setCaptionScale(double scale)
{
    const CaptionAppearance& current = project->captionAppearance;
    const CaptionAppearance next = carrying(current, CaptionAppearance(current.style(), scale, current.textColor()));
    if (next == current)
        return;
    if (transcriptSession().captionAppearanceBeforeEdit) {
        writeCaptionAppearance(next);
        return;
    }
    if (!finishCaptionInput())
        return;
    applyCaptionAppearance(next);
}

// A continuous pick opens a live edit, or joins the one open; a final pick is a step of its own.
void EditorViewModel::setCaptionTextColor(const std::optional<RGBAColor>& color, bool isContinuous)
{
    const CaptionAppearance& current = project->captionAppearance;
    const CaptionAppearance next = carrying(current, CaptionAppearance(current.style(), current.scale(), color));
    if (next == current)
        return;
    if (!isContinuous) {
        if (finishCaptionInput())
            applyCaptionAppearance(next);
        return;
    }
    auto& session = transcriptSession();
    if (!session.captionAppearanceBeforeEdit) {
        if (!finishCaptionInput())
            return;
        session.captionAppearanceBeforeEdit = project->captionAppearance;
    }
    writeCaptionAppearance(next);
}

void EditorViewModel::setCaptionAppearanceEditing(bool editing)
{
    if (!editing) {
        finishCaptionAppearanceEditing();
        return;
    }
    // The gate files an earlier live edit as its own step.
    if (!finishCaptionInput())
        return;
    transcriptSession().captionAppearanceBeforeEdit = project->captionAppearance;
}

}
