#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <array>

namespace kestrovane {

// Resizing for a frameless window: strips of 6 pixels along its edges and squares at its corners, on
// top of its content, with the matching pointer shapes. A press asks the window manager to resize the
// window from that edge (_NET_WM_MOVERESIZE); where it cannot, the edge follows the mouse until the
// release, within the window's minimum and maximum size.
class FramelessResizeGrips final : public QObject {
public:
    static constexpr int thickness = 6;

    // Once per window; again gives the same grips.
    static FramelessResizeGrips& install(QWidget& window);
    // The window's grips; none when it has none.
    static FramelessResizeGrips* find(const QWidget& window);
    // Takes them off the window.
    static void remove(QWidget& window);

    // The window's frame after the pointer moved by the delta from a press on the edges, within the
    // size limits; the opposite edges stay.
    static QRect resized(const QRect& start, Qt::Edges, QPoint delta, QSize minimum, QSize maximum);

protected:
    bool eventFilter(QObject*, QEvent*) override;

private:
    class Grip;

    explicit FramelessResizeGrips(QWidget& window);
    void place();

    QWidget& m_window;
    std::array<QPointer<QWidget>, 8> m_grips;
};

}
