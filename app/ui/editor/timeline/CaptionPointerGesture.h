#pragma once

#include "app/ui/editor/timeline/CaptionTimingDrag.h"

#include <QPointF>

#include <optional>

namespace kestrovane {

class CaptionTrackView;
struct TranscriptCaptionCue;

// One left-button press on a caption's bar or on one of its timing handles, measured in the lane (the bar
// follows the drafted range as it is laid out again): it becomes a drag once the pointer went
// CaptionTimingDrag::minimumDragDistance, and a press whose button went missing (a dialog took the
// pointer) ends as an abandoned gesture, nothing committed.
class CaptionPointerGesture {
public:
    explicit CaptionPointerGesture(CaptionTrackView& lane);

    bool isPressed() const { return m_pressX.has_value(); }
    void press(const QPointF& globalPosition);
    // True when the move dragged the cue's edge.
    bool move(const TranscriptCaptionCue&, CaptionTimingDrag::Edge, const QPointF& globalPosition, bool buttonHeld);
    // Ends the press, committing the drag it became.
    void release();

private:
    CaptionTrackView& m_lane;
    // The press's x in the lane, while a press lasts; whether it has moved far enough to be a drag.
    std::optional<double> m_pressX;
    bool m_isDragging = false;
};

}
