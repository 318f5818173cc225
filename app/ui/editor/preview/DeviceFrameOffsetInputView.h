#pragma once

#include <QWidget>

#include <functional>

namespace kestrovane {

// The preview's input over a device frame's screen opening while its picture can be dragged: the
// preview itself lets every click through, so this small widget above it takes the presses there and
// shows the open hand. Positions are handed on in global coordinates; it keeps no state of its own.
class DeviceFrameOffsetInputView final : public QWidget {
public:
    struct Handlers {
        std::function<void(QPointF global, int clickCount)> press;
        std::function<void(QPointF global)> drag;
        std::function<void()> release;
        // The grab ended without a release: the widget went away under the pointer.
        std::function<void()> grabLost;
    };

    DeviceFrameOffsetInputView(Handlers, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    Handlers m_handlers;
};

}
