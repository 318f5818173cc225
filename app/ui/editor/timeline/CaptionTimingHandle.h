#pragma once

#include "app/ui/editor/timeline/CaptionPointerGesture.h"
#include "app/ui/editor/timeline/CaptionTimingDrag.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/Utilities/CursorStack.h"

#include <QWidget>

#include <optional>

namespace kestrovane {

class CaptionCueBar;
class CaptionTrackView;

// One timing handle of the selected caption's bar: an invisible hit area as tall as the bar at its start
// or end (the bar's chrome draws the handle). A drag of at least 2 points, measured in the lane, moves
// that edge; Left and Right nudge it by 0.05 s; Escape abandons a drag. Entering it pushes the resize
// cursor once; leaving, hiding and destruction pop it. A handle destroyed mid-gesture, or a gesture whose
// button went missing (a modal dialog took the pointer), ends the gesture as a cancel.
class CaptionTimingHandle final : public QWidget, public DSAccessible {
public:
    CaptionTimingHandle(CaptionTrackView&, CaptionCueBar&, CaptionTimingDrag::Edge);
    ~CaptionTimingHandle() override;

    CaptionTimingDrag::Edge edge() const { return m_edge; }
    bool holdsCursor() const { return m_cursor.isHeld(); }
    void nudge(double delta);

    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void hideEvent(QHideEvent*) override;
    void focusInEvent(QFocusEvent*) override;

private:
    CaptionTrackView& m_lane;
    CaptionCueBar& m_bar;
    CaptionTimingDrag::Edge m_edge;
    CursorHold m_cursor { Qt::SizeHorCursor };
    CaptionPointerGesture m_gesture { m_lane };
};

}
