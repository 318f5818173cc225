#pragma once

#include <QObject>

#include <functional>

namespace kestrovane {

// Follows the Shift key through the application's key events while it exists: every key press and
// release that reaches the application says whether Shift is held afterwards (a press or release of
// Shift itself by its direction, any other key by its modifiers), and the event goes on as usual.
// Main thread only.
class AnnotationCanvasShiftMonitor final : public QObject {
public:
    explicit AnnotationCanvasShiftMonitor(std::function<void(bool shiftHeld)>);
    ~AnnotationCanvasShiftMonitor() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(bool)> m_onShift;
};

}
