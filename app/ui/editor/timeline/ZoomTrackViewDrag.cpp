#include "app/ui/editor/timeline/ZoomTrackView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/zoom/EditorZoom.h"
#include "app/ui/editor/timeline/ZoomTrackDrag.h"
#include "app/ui/kit/DesignSystem/DSHaptics.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

void ZoomTrackView::setHaptics(DSHaptics* haptics) { m_haptics = haptics; }

void ZoomTrackView::beginInteraction(const Uuid& id, ZoomTrackDragKind kind)
{
    select(id);
    m_lastSnappedTarget.reset();
    const char* name = kind == ZoomTrackDragKind::move ? "Move Zoom Region" : "Resize Zoom Region";
    editor().zoom().registerUndoForZoomSpansChange(Localizer::shared().localizedString(name));
}

std::vector<double> ZoomTrackView::snapTargets(const std::optional<Uuid>& excluding) const
{
    return ZoomTrackDrag::snapTargets(editor().project->zoomSpans, m_inputs.clips, m_inputs.displayCurrentTime, *editor().playback().isPlaying(), excluding);
}

void ZoomTrackView::updateSnapHaptic(std::optional<double> target)
{
    DSHaptics& haptics = m_haptics ? *m_haptics : DSHaptics::shared();
    m_lastSnappedTarget = ZoomTrackDrag::updateSnapHaptic(m_lastSnappedTarget, target, [&] { haptics.perform(DSHaptics::Pattern::alignment); });
}

// A step the editor bounds leaves the span where the editor puts it; the next step starts from the press.
void ZoomTrackView::updateDraggedSpan(const RenderedZoomSpan& pressed, ZoomTrackDragKind kind, double translationX)
{
    const auto targets = snapTargets(pressed.id);
    const auto edit = ZoomTrackDrag::step(pressed, kind, translationX, m_inputs.pixelsPerSecond, m_inputs.clips, targets);
    if (!edit)
        return;
    updateSnapHaptic(edit->snappedTarget);
    switch (edit->kind) {
    case ZoomTrackDragKind::resizeStart:
        editor().zoom().updateZoomSpan(pressed.id, edit->time, std::nullopt);
        break;
    case ZoomTrackDragKind::resizeEnd:
        editor().zoom().updateZoomSpan(pressed.id, std::nullopt, edit->time);
        break;
    case ZoomTrackDragKind::move:
        editor().zoom().moveZoomSpan(pressed.id, edit->time);
        break;
    }
}

void ZoomTrackView::endInteraction()
{
    m_draggingSpanId.reset();
    m_lastSnappedTarget.reset();
    sync();
}

}
