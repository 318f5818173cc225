#pragma once

#include "app/ui/kit/Utilities/WindowDragGesture.h"

#include <QObject>

class QWidget;

namespace kestrovane {

// A window movable by its background: a left press that none of its widgets takes (it reaches the
// window itself) moves the window, as WindowDragGesture does.
class WindowBackgroundDrag final : public QObject {
public:
    static void setEnabled(QWidget& window, bool);
    static bool isEnabled(const QWidget& window);

protected:
    bool eventFilter(QObject*, QEvent*) override;

private:
    explicit WindowBackgroundDrag(QWidget& window);

    QWidget& m_window;
    WindowDragGesture m_drag;
};

}
