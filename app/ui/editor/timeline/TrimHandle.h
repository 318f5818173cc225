#pragma once

#include "app/ui/editor/timeline/ClipTrimRules.h"
#include "app/ui/kit/Utilities/CursorStack.h"

#include <QWidget>

namespace kestrovane {

class DSMovementAnimator;

// One edge's trim handle of a clip bar: a 16-point hit area as tall as the bar with a grip drawn 12
// points inside the clip's edge, brighter and larger while hovered or dragged. Entering it pushes the
// resize cursor once; leaving, hiding and destruction pop it. Hover changes are dropped during a drag.
class TrimHandle final : public QWidget {
public:
    static constexpr double hitWidth = 16;
    static constexpr double inwardShift = 4;

    TrimHandle(ClipTrimRules::TrimEdge, QWidget* parent);

    ClipTrimRules::TrimEdge edge() const { return m_edge; }
    void setDragging(bool);
    bool isDragging() const { return m_isDragging; }
    bool isHovering() const { return m_isHovering; }
    bool isActive() const { return m_isHovering || m_isDragging; }
    bool holdsCursor() const { return m_cursor.isHeld(); }
    // The grip's rectangle in the handle's coordinates, as drawn now.
    QRectF gripRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void setHovering(bool);
    void followActive();

    ClipTrimRules::TrimEdge m_edge;
    bool m_isDragging = false;
    bool m_isHovering = false;
    CursorHold m_cursor { Qt::SizeHorCursor };
    DSMovementAnimator* m_activeAmount;
};

}
