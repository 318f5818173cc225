#pragma once

#include <QWidget>

#include <functional>

class QMouseEvent;

namespace kestrovane {

// A zero-size widget that learns of right-button presses in its window before the widget under the
// pointer does: it watches the application's events and tells onRightMouseDown of each right press
// addressed to a widget of its own window, once per press however far the press travels up to the
// parents. It only observes: the press then goes on to the widget under the pointer, where the context
// menu opens. Presses in another top-level window are not reported (a monitor in no window reports
// them all). Main thread only.
class AnnotationCanvasRightClickMonitor final : public QWidget {
public:
    using RightMouseDown = std::function<void(QMouseEvent&)>;

    explicit AnnotationCanvasRightClickMonitor(RightMouseDown onRightMouseDown, QWidget* parent = nullptr);
    ~AnnotationCanvasRightClickMonitor() override;

    void setOnRightMouseDown(RightMouseDown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RightMouseDown m_onRightMouseDown;
    // The press last reported; its copies handed on to the parents are not reported again.
    quint64 m_lastReportedTimestamp = 0;
    bool m_hasReported = false;
};

}
