#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>

class QWidget;

namespace kestrovane {

// A left-button drag on a widget with no minimum distance: the press is the first change. Changes carry
// the pointer in the widget's coordinates and the translation since the press on the screen, so a
// widget that moves under the pointer (a playhead handle) still reads a steady translation.
//
// A drag can also end without a release: Qt takes the grab away, a modal window blocks the window, the
// widget or its window hides, or the widget is destroyed. Each of these is the gesture's end, and the
// end runs exactly once. The owner ends a live drag itself (end()) before it goes away.
class PointerDragGesture final : public QObject {
public:
    struct Handlers {
        std::function<void(QPointF location, QPointF translation)> changed;
        std::function<void()> ended;
    };

    PointerDragGesture(QWidget& target, Handlers);
    ~PointerDragGesture() override;

    bool isActive() const { return m_isActive; }
    // Inside ended: whether the drag ends with the button let go, rather than taken away.
    bool isEndingByRelease() const { return m_isEndingByRelease; }
    // Runs the end once when a drag is live; otherwise does nothing.
    void end();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleTargetEvent(QEvent*);
    void watchWindow(bool);

    QPointer<QWidget> m_target;
    QPointer<QWidget> m_window;
    Handlers m_handlers;
    QPointF m_globalStart;
    bool m_isActive = false;
    bool m_hadMouseTracking = false;
    bool m_isEndingByRelease = false;
};

}
