#pragma once

#include <QWidget>

#include <functional>

namespace kestrovane {

// A widget of no size that a view embeds to learn which window it ended up in, so that it can set that
// window up. It calls back once in its life: on the main loop's next turn after it is made, when it
// sits in a window by then (a top-level widget of its own that has a native window), else at a later
// change of parent or showing once it does. Moving to another window afterwards calls nothing.
class WindowAccessor final : public QWidget {
public:
    using OnWindowResolved = std::function<void(QWidget& window)>;

    explicit WindowAccessor(OnWindowResolved, QWidget* parent = nullptr);

    bool didResolve() const { return m_didResolve; }

protected:
    bool event(QEvent*) override;

private:
    void scheduleResolution();
    void resolve();

    OnWindowResolved m_onWindowResolved;
    bool m_didResolve = false;
};

}
