#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace kestrovane {

// Calls back on each move of a window, from the window's own move event. It is the window's child, so
// it goes with the window at the latest; its owner may delete it sooner.
class WindowMoveWatch final : public QObject {
public:
    WindowMoveWatch(QWidget& window, std::function<void()> moved);

protected:
    bool eventFilter(QObject*, QEvent*) override;

private:
    std::function<void()> m_moved;
};

}
