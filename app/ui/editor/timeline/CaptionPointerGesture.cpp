#include "app/ui/editor/timeline/CaptionPointerGesture.h"

#include "app/ui/editor/timeline/CaptionTrackView.h"

#include <cmath>
#include <utility>

namespace kestrovane {

CaptionPointerGesture::CaptionPointerGesture(CaptionTrackView& lane)
    : m_lane(lane)
{
}

void CaptionPointerGesture::press(const QPointF& globalPosition)
{
    m_lane.handlePressBegan();
    m_pressX = m_lane.mapFromGlobal(globalPosition).x();
    m_isDragging = false;
}

bool CaptionPointerGesture::move(const TranscriptCaptionCue& cue, CaptionTimingDrag::Edge edge, const QPointF& globalPosition, bool buttonHeld)
{
    if (!m_pressX)
        return false;
    if (!buttonHeld) {
        m_pressX.reset();
        m_isDragging = false;
        m_lane.abandonGesture();
        return false;
    }
    const double translation = m_lane.mapFromGlobal(globalPosition).x() - *m_pressX;
    if (!m_isDragging && !(std::fabs(translation) >= CaptionTimingDrag::minimumDragDistance))
        return false;
    m_isDragging = true;
    m_lane.updateDrag(cue, edge, translation);
    return true;
}

void CaptionPointerGesture::release()
{
    const bool wasDragging = std::exchange(m_isDragging, false);
    m_pressX.reset();
    if (wasDragging)
        m_lane.finishDrag();
}

}
