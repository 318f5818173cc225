#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <optional>

class QWidget;

namespace kestrovane {

// Moves a window by the pointer from a left press that reaches one of its widgets (the widget's own
// presses, and those its children leave to it): the window manager moves it where it can
// (_NET_WM_MOVERESIZE); where it cannot, as without a window manager, the window follows the mouse
// from the press until the release. Attached to the widget, whose mouse events it takes.
class WindowDragGesture final : public QObject {
public:
    // Once per widget.
    static void attach(QWidget&);
    static void detach(QWidget&);
    static bool isAttached(const QWidget&);

    // The window is following the mouse (no window manager took the move).
    bool isFollowingMouse() const { return m_window && m_pressGlobal; }

protected:
    bool eventFilter(QObject*, QEvent*) override;

private:
    explicit WindowDragGesture(QWidget&);

    QWidget& m_widget;
    QPointer<QWidget> m_window;
    std::optional<QPoint> m_pressGlobal;
    QPoint m_windowOrigin;
};

}
