#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace kestrovane {

// Follows the Shift key through the key events of one window while it exists: every key press and
// release that reaches that window says whether Shift is held afterwards (a press or release of Shift
// itself by its direction, any other key by its modifiers), and the event goes on as usual. Keys go
// elsewhere while another window is active, so a Shift released there is missed: when the window is
// activated again, the keyboard is asked. Main thread only.
class AnnotationCanvasShiftMonitor final : public QObject {
public:
    // The window is the widget's; a widget that goes leaves the monitor listening to every window.
    AnnotationCanvasShiftMonitor(std::function<void(bool shiftHeld)>, std::function<bool()> isShiftDown, QWidget* inWindowOf);
    ~AnnotationCanvasShiftMonitor() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isInWindow(QObject*) const;

    std::function<void(bool)> m_onShift;
    std::function<bool()> m_isShiftDown;
    QPointer<QWidget> m_widget;
};

}
