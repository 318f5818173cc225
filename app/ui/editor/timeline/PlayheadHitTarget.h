#pragma once

#include <QWidget>

#include <functional>

namespace kestrovane {

// The grab handle of the playhead: a clear strip, 28 points wide and as tall as the part of the playhead
// that can be grabbed, centred on the playhead. It reports the pointer hovering over it; the timeline
// attaches the drag.
class PlayheadHitTarget final : public QWidget {
public:
    static constexpr double width = 28;

    explicit PlayheadHitTarget(std::function<void(bool)> onHoverChange, QWidget* parent = nullptr);

    // Centred on a point of the parent, the given height tall.
    void place(QPointF centre, double height);

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    std::function<void(bool)> m_onHoverChange;
};

}
