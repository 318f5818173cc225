#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <optional>

class QMouseEvent;

namespace kestrovane {

// A move of a window by the pointer from a press on one of its widgets: the window manager moves it
// where it can (_NET_WM_MOVERESIZE); where it cannot, as without a window manager, the window follows
// the mouse from the press until the release. The widget that took the press passes it its mouse
// events.
class WindowDragGesture {
public:
    // A left press starts the move and is taken; other presses are not.
    bool press(QWidget&, const QMouseEvent&);
    // While the window follows the mouse, moves it by the pointer's travel since the press.
    bool move(const QMouseEvent&);
    bool release(const QMouseEvent&);

    // The window is following the mouse (no window manager took the move).
    bool isFollowingMouse() const { return m_window && m_pressGlobal; }

private:
    QPointer<QWidget> m_window;
    std::optional<QPoint> m_pressGlobal;
    QPoint m_windowOrigin;
};

}
