#pragma once

#include <QWidget>

#include <functional>

class QKeyEvent;

namespace kestrovane {

// A zero-size widget that sees the key presses of its window before the focused widget does: it watches
// the application's events, asks onKeyDown about each key press addressed to a widget of its own window,
// and swallows the press only when the answer is true. Presses for another top-level window pass
// untouched. Main thread only.
class AnnotationCanvasKeyMonitor final : public QWidget {
public:
    using KeyDown = std::function<bool(QKeyEvent&)>;

    explicit AnnotationCanvasKeyMonitor(KeyDown onKeyDown, QWidget* parent = nullptr);
    ~AnnotationCanvasKeyMonitor() override;

    void setOnKeyDown(KeyDown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyDown m_onKeyDown;
};

}
